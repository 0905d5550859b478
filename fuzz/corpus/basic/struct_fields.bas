type t
s as string
w[3] as string
n as integer
endtype
dim v as t
print v.s; v.w; v.n
