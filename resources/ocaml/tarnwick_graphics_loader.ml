(* The first unit of graphics.cma. The toplevel links and runs the units of a
   library one after the other, so loading the unix library here, before the
   Graphics unit is linked, lets `#load "graphics.cma";;` work on its own. A
   unix library the session loaded already is used as it is: loading it twice
   would make two Unix_error exceptions that do not match. *)

let run_quietly phrase =
  let quiet = Format.make_formatter (fun _ _ _ -> ()) ignore in
  try
    Toploop.execute_phrase false quiet
      (!Toploop.parse_toplevel_phrase (Lexing.from_string phrase))
  with _ -> false

let () =
  if not (run_quietly "let _ = Unix.stdin;;") then
    Topdirs.dir_load Format.err_formatter "unix.cma";
  (* Loaded again, as when a program that starts with the #load is sent
     once more: the copy loaded before lets its window go, so that its
     connection is not held for nothing and the picture timer is free for
     the new copy. The program opens the window again. *)
  ignore (run_quietly "let () = Graphics.close_graph ();;")
