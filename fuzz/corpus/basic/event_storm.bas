event create OnTimer h
watch create v OnV
v = 1
stayresident
end
sub h(t)
throw OnTimer(t)
endsub
