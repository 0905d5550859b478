open "f.bin" for output as 1
n = write(1, 5, 4)
v = read(1, -3, 1)
v = read(1, 2147483647, 8)
close 1
