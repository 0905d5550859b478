print "unterminated
x = 1
