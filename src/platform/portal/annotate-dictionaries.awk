# Copies a portal interface description, naming the Qt type of every dictionary argument the file leaves
# unnamed: qdbusxml2cpp refuses "a{sv}" without one.
/<(method|signal) name=/ {
    kind = ($0 ~ /<method/) ? "method" : "signal"
    ins = 0; outs = 0; delete pending; delete named
}
/<arg / {
    isIn = kind == "method" && $0 !~ /direction="out"/
    slot = isIn ? "In" ins++ : "Out" outs++
    if ($0 ~ /type="a\{sv\}"/)
        pending[slot] = 1
}
match($0, /QtTypeName\.(In|Out)[0-9]+/) {
    named[substr($0, RSTART + 11, RLENGTH - 11)] = 1
}
/<\/(method|signal)>/ {
    for (slot in pending)
        if (!(slot in named))
            print "      <annotation name=\"org.qtproject.QtDBus.QtTypeName." slot "\" value=\"QVariantMap\"/>"
    delete pending; delete named
}
{ print }
