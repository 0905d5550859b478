y = f(3)
print y
end
function f(n)
if n < 1 then
f = 0
return
endif
f = n + f(n - 1)
endfunction
