_ = 1
.x = 2
print @
