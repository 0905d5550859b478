a:
goto a
