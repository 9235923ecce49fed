# Reports every call of the process-wide Driver() inside the scope of a page bracket: from the
# line that declares a TPageBracket to the brace that closes the block it was declared in. A
# handler calls on the object its bracket locked (bracket.driver()), never on another one.
# Comments, string and character literals are skipped when braces are counted and calls are
# looked for. Prints "file:line: text" for each call found; the exit status is 1 when any is.
#   awk -f BracketDriver.awk file...
function strip(line,    out, i, c, n, q) {
    out = ""; n = length(line); i = 1
    while (i <= n) {
        c = substr(line, i, 1)
        if (inComment) {
            if (substr(line, i, 2) == "*/") { inComment = 0; i += 2 } else i++
            continue
        }
        if (substr(line, i, 2) == "//") break
        if (substr(line, i, 2) == "/*") { inComment = 1; i += 2; continue }
        if (c == "\"" || c == "'") {
            q = c; i++
            while (i <= n && substr(line, i, 1) != q) { if (substr(line, i, 1) == "\\") i++; i++ }
            i++; out = out q q; continue
        }
        out = out c; i++
    }
    return out
}
FNR == 1 { inComment = 0; depth = 0; open = 0 }
{
    code = strip($0)
    if (code ~ /(^|[^A-Za-z0-9_])TPageBracket[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({]/)
        scope[++open] = depth
    if (open > 0 && code ~ /(^|[^A-Za-z0-9_:.>])Driver[ \t]*\(/) {
        print FILENAME ":" FNR ": " $0
        found++
    }
    n = length(code)
    for (i = 1; i <= n; i++) {
        c = substr(code, i, 1)
        if (c == "{") depth++
        else if (c == "}") {
            depth--
            while (open > 0 && depth < scope[open]) open--
        }
    }
}
END { exit found ? 1 : 0 }
