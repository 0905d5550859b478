event create h h
dialog "D", 0, 0, 100, 100, 8, "Tahoma"
control button "b", 1, 0, 0, 10, 10, h
control listbox "", 2, 0, 0, 10, 10
control treeview "", 3, 0, 0, 10, 10
control font "x", 4, 0, 0, 1, 1
control datetime "", 5, -40000, 40000, 1, 1
oninit h
onexit
enddialog
dialog "E", 1
enddialog
alter 2
value 1
selection "a"
font
font "", -5, "bold", "italic"
endalter
setfocus 2
closedialog
propertysheet "S"
page "P", 0, 0, 10, 10
control okbutton "o", 9, 0, 0, 5, 5
endpage
page
enddialog
x = controlvalue(2)
end
sub h(v)
alter 3
value v, v, v
endalter
alter 2
enable 3
show 1
title 5
endalter
closedialog
endsub
