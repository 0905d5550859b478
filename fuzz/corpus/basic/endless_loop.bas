do while 1 = 1
loop
