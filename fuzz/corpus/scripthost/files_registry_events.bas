x = orva_file_exists("\My Documents\none.txt")
d = orva_getdirs("\")
k = orva_getregistrykeys("Software")
x = orva_setregistryvalue("Software\Fuzz", "Name", "v")
v = orva_getregistryvalue("Software\Fuzz", "Name")
s = orva_shp_open("\My Documents\none.shp")
w = orva_way_open("\My Documents\none.wpt")
x = orva_messagebox("hello", 0)
event create OnTimer h
stayresident
end
sub h(v)
x = orva_setlastmanualpos(99, 98)
endsub
