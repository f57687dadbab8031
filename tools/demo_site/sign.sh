#!/usr/bin/env bash
# Signing helper for launcher updates (RSA-2048, PKCS#1 v1.5 over SHA-256).
#
#   sign.sh keygen <dir>                 make private.pem, public.pem, public.der
#                                        (SubjectPublicKeyInfo) and public.rsa.der
#                                        (PKCS#1 RSAPublicKey) in <dir>; an existing
#                                        private.pem is kept and reused
#   sign.sh sign <private.pem> <file>    write <file>.sig, the detached signature
#   sign.sh verify <public.pem|public.der> <file>
#                                        check <file>.sig; exit 0 when it matches
#
# A key folder inside a git work tree is refused unless git ignores it (build
# trees are ignored), so that a private key never ends up in a commit. Set
# QELMAR_SIGN_ALLOW_TRACKED=1 to override.
set -euo pipefail

prog=$(basename "$0")

usage() {  # usage [STATUS]
  cat >&2 <<EOF
usage: $prog keygen <dir>
       $prog sign <private.pem> <file>
       $prog verify <public.pem|public.der> <file>
EOF
  exit "${1:-2}"
}

die() {
  echo "$prog: $*" >&2
  exit 1
}

command -v openssl >/dev/null 2>&1 || die "openssl is not installed"

keygen() {
  local dir
  dir=$(realpath -m -- "$1")
  # Look from the nearest folder that exists; nothing is created before the check.
  local near=$dir
  while [ ! -d "$near" ]; do near=$(dirname -- "$near"); done
  if [ "${QELMAR_SIGN_ALLOW_TRACKED:-0}" != 1 ] &&
     git -C "$near" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    if ! git -C "$near" check-ignore -q -- "$dir/private.pem"; then
      die "$dir is inside a git work tree and not ignored by git; refusing to put a private key there (use a build folder, or set QELMAR_SIGN_ALLOW_TRACKED=1)"
    fi
  fi
  mkdir -p -- "$dir" || die "cannot create $dir"
  local priv="$dir/private.pem"
  if [ -s "$priv" ]; then
    openssl pkey -in "$priv" -noout 2>/dev/null ||
      die "$priv exists but is not a readable private key; not touching it"
    echo "$prog: keeping the existing key $priv" >&2
  else
    local tmp
    tmp=$(mktemp "$dir/.private.XXXXXX")
    chmod 600 "$tmp"
    if ! openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 \
         -out "$tmp" 2>/dev/null; then
      rm -f -- "$tmp"
      die "key generation failed"
    fi
    mv -f -- "$tmp" "$priv"
  fi
  write_public "$priv" "$dir/public.pem" -outform PEM
  write_public "$priv" "$dir/public.der" -outform DER
  write_public "$priv" "$dir/public.rsa.der" -outform DER -RSAPublicKey_out
  echo "$dir/private.pem"
  echo "$dir/public.pem"
  echo "$dir/public.der"
  echo "$dir/public.rsa.der"
}

# write_public <private.pem> <out> <openssl rsa options...>: writes atomically.
write_public() {
  local priv=$1 out=$2
  shift 2
  local tmp
  tmp=$(mktemp "$out.XXXXXX")
  if ! openssl rsa -in "$priv" -pubout "$@" -out "$tmp" 2>/dev/null; then
    rm -f -- "$tmp"
    die "cannot write $out"
  fi
  chmod 644 "$tmp"
  mv -f -- "$tmp" "$out"
}

sign() {
  local priv=$1 file=$2
  [ -f "$priv" ] || die "no private key at $priv"
  [ -f "$file" ] || die "no file at $file"
  local tmp
  tmp=$(mktemp "$file.sig.XXXXXX")
  if ! openssl dgst -sha256 -sign "$priv" -out "$tmp" -- "$file"; then
    rm -f -- "$tmp"
    die "signing $file failed"
  fi
  chmod 644 "$tmp"
  mv -f -- "$tmp" "$file.sig"
  echo "$file.sig"
}

verify() {
  local pub=$1 file=$2
  [ -f "$pub" ] || die "no public key at $pub"
  [ -f "$file" ] || die "no file at $file"
  [ -f "$file.sig" ] || die "no signature at $file.sig"
  local form=PEM
  head -c 10 -- "$pub" | grep -q -- '-----BEGIN' || form=DER
  openssl dgst -sha256 -verify "$pub" -keyform "$form" \
    -signature "$file.sig" -- "$file"
}

[ $# -ge 1 ] || usage
case "$1" in
  keygen) [ $# -eq 2 ] || usage; keygen "$2" ;;
  sign)   [ $# -eq 3 ] || usage; sign "$2" "$3" ;;
  verify) [ $# -eq 3 ] || usage; verify "$2" "$3" ;;
  -h|--help|help) usage 0 ;;
  *) usage ;;
esac
