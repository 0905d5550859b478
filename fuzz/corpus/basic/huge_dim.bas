dim a[16000]
dim b[99999999999]
dim c[-5]
a[15999] = 1
print ubound("a")
