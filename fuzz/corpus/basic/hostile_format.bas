print format(1, "%s%s%s%n%*d%.*f%99999999d")
print format("x", "%c%p%ls%%")
print format(1e308, "%400.300f")
