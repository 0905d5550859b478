x = 2 ^ 1e300
y = 1.0000001 ^ 1e7
z = 7 % 0
print x; y; z
