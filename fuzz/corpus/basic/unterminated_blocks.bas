if 1 = 1 then
for i = 1 to 2
do while i < 1
