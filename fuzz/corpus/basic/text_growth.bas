s = "ab"
for i = 1 to 15
s = s + s
next
r = repeat("x", 2000000000)
