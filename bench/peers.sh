# Sourced by the bench scripts that compare us with two other sprite sheet tools: installs them
# and what runs them. glue-sprite comes from Debian; spritesmith-cli from the npm registry into
# $PEERS/node, never into git. Needs PEERS, PYTHON and say from the caller.
#
#   install_peers [DEBIAN-PACKAGE...]   also installs the packages named
#
# Sets SPRITESMITH to the spritesmith command, and SPRITESMITH_MISSING to the reason when npm
# could not install it (empty otherwise).

install_peers() {
    local missing=()
    local package
    # Each package is known by the command of its name; GNU time's by its path, since the
    # shell has a time of its own.
    for package in glue-sprite npm "$@"; do
        if [ "$package" = time ]; then
            [ -x /usr/bin/time ] || missing+=(time)
        else
            command -v "$package" >/dev/null || missing+=("$package")
        fi
    done
    $PYTHON -c 'import PIL' 2>/dev/null || missing+=(python3-pil)
    if [ ${#missing[@]} -gt 0 ]; then
        say "installing ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
    SPRITESMITH="$PEERS/node/node_modules/spritesmith-cli/bin/spritesmith"
    SPRITESMITH_MISSING=""
    [ -f "$SPRITESMITH" ] && return
    say "installing spritesmith-cli into $PEERS/node"
    mkdir -p "$PEERS/node"
    # Its old glob dependency breaks on Node 20; glob 7 keeps the same interface.
    cat >"$PEERS/node/package.json" <<'EOF'
{
  "name": "tessaloom-bench-peers",
  "private": true,
  "dependencies": { "spritesmith-cli": "1.1.2" },
  "overrides": { "glob": "^7" }
}
EOF
    if ! (cd "$PEERS/node" && timeout 300 npm install --prefer-offline --no-audit --no-fund \
            --loglevel=error >"$PEERS/npm.log" 2>&1); then
        SPRITESMITH_MISSING="npm install failed: $(tail -n 3 "$PEERS/npm.log" | tr '\n' ' ')"
        say "spritesmith left out: $SPRITESMITH_MISSING"
    fi
}
