(* The first unit of graphics.cma. The toplevel links and runs the units of a
   library one after the other, so loading the unix library here, before the
   Graphics unit is linked, lets `#load "graphics.cma";;` work on its own. A
   unix library the session loaded already is used as it is: loading it twice
   would make two Unix_error exceptions that do not match. *)

let unix_loaded () =
  let quiet = Format.make_formatter (fun _ _ _ -> ()) ignore in
  try
    Toploop.execute_phrase false quiet
      (!Toploop.parse_toplevel_phrase (Lexing.from_string "let _ = Unix.stdin;;"))
  with _ -> false

let () =
  if not (unix_loaded ()) then
    Topdirs.dir_load Format.err_formatter "unix.cma"
