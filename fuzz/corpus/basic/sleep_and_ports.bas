declare sub Sleep lib "coredll" (byval ms as integer)
call sleep(600000)
x = comportopen(1, 4800, 0, 0, 100000)
s = comportread(1)
x = comportwrite(1, "%s%n")
x = comportopen(65535, 9600)
x = comportclose(1)
for i = 1 to 1000
call sleep(100000)
next
