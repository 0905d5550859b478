x = 0
function f(n)
f = f(n)
endfunction
y = f(1)
