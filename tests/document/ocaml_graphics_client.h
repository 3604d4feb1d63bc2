#pragma once
// The start of a graphics client as a toplevel session would type it: the
// unix library, a connection to the socket CAMLSERVERNAME names, a `call op
// payload` that frames a request (u32 length of the bytes after it, u8
// operation, payload) and returns the reply's payload, and the hello.
// Tests append the phrases that exercise the server.

inline constexpr const char* kOCamlGraphicsClientPrelude = R"ocaml(
#load "unix.cma";;
let sock = Unix.socket Unix.PF_UNIX Unix.SOCK_STREAM 0;;
Unix.connect sock (Unix.ADDR_UNIX (Filename.concat (Sys.getenv "XDG_RUNTIME_DIR") (Sys.getenv "CAMLSERVERNAME")));;
let rec write_all b off = if off < Bytes.length b then write_all b (off + Unix.write sock b off (Bytes.length b - off));;
let read_exactly n = let b = Bytes.create n in let rec go off = if off < n then (let k = Unix.read sock b off (n - off) in if k = 0 then failwith "closed"; go (off + k)) in go 0; b;;
let call op payload =
  let n = Bytes.length payload in
  let b = Bytes.create (5 + n) in
  Bytes.set_int32_le b 0 (Int32.of_int (n + 1)); Bytes.set_uint8 b 4 op; Bytes.blit payload 0 b 5 n;
  write_all b 0;
  let h = read_exactly 5 in
  let reply = read_exactly (Int32.to_int (Bytes.get_int32_le h 0) - 1) in
  if Bytes.get_uint8 h 4 <> op then failwith "wrong reply"; reply;;
let hello = Bytes.create 4;;
Bytes.set_int32_le hello 0 1l;;
call 1 hello;;
)ocaml";
