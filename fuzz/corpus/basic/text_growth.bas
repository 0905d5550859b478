s = "ab"
for i = 1 to 40
s = s + s
next
r = repeat("x", 2000000000)
