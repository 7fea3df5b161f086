#!/usr/bin/env bash
# Installs the MCP client that the command-line tool's tests drive it with (tools/mcp_client: the client library
# and every package it needs, each pinned with its integrity in package-lock.json) into a cache outside the
# checkout, by `npm ci`, which refuses any package whose digest differs from the lockfile's.
#
#   tools/fetch_mcp_client.sh [cache]
#
# The cache is ${CORVELIN_MCP_CLIENT:-$XDG_CACHE_HOME/corvelin/mcp-client}. Idempotent: once the cache holds an
# install of the same lockfile it touches no network.
set -euo pipefail

checkout=$(cd "$(dirname "$0")/.." && pwd)
pinned=$checkout/tools/mcp_client
cache=${1:-${CORVELIN_MCP_CLIENT:-${XDG_CACHE_HOME:-$HOME/.cache}/corvelin/mcp-client}}

if [ -f "$cache/node_modules/.package-lock.json" ] && cmp -s "$pinned/package-lock.json" "$cache/package-lock.json"; then
  exit 0
fi
command -v npm >/dev/null || { echo "fetch_mcp_client: npm is needed (Debian's npm package)" >&2; exit 1; }
echo "fetch_mcp_client: installing the pinned MCP client into $cache"
mkdir -p "$(dirname "$cache")"
work=$(mktemp -d "$(dirname "$cache")/.mcp-client.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$pinned/package.json" "$pinned/package-lock.json" "$work/"
(cd "$work" && npm ci --silent --ignore-scripts --no-audit --no-fund)
rm -rf "$cache"
mv "$work" "$cache"
trap - EXIT
