declare function GetTickCount lib "coredll" () as integer
declare function plus lib "nosuch" alias "p2" (byval a as integer, b as char, s as string, u as unicode, byval f as double) as float
x = gettickcount()
y = p2(1, 2, "s", "u", 1.5)
declare function GetTickCount lib "coredll" () as integer
declare sub X lib "../../etc/passwd" ()
call x()
declare function lib "" ( as
declare sub Y lib "coredll" (byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer, byval a as integer)
call y(1)
