map create "m"
map clear "m"
map remove "m"
map
map create
x = mapset("m", "k", 1)
dim a[3]
x = mapset("m", "", a)
y = mapget("m", "")
k = mapgetkeys("m")
v = mapgetvalues("m")
x = maphas("m")
x = mapremove("m", "k", 1)
x = pointoffset(1, 1, 1, 1, 1, 1, 1)
x = pointoffset(1e308, 0, -1e308, 0, 0, 0, 1e308)
x = getwindowhandle("", 1, 2)
x = copydata(0, 1, "x")
x = copydata(-1, -1, "")
x = popupmenu(1, 2, "a")
x = createobject("a.b")
x.y = 1
z = x.y
z = x.m(1, 2)
run "\\missing.bas"
runexe "x"
timerstart 1
timerstop
