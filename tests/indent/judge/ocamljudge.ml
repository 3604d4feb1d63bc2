(* The OCaml compiler's own judgement of indented text, for the tests.

   ocamljudge items LIST
     LIST names one source file per line. For each: "OK" and the byte
     offsets at which its top-level items start and end ("s e" pairs), or
     "FAIL" when it does not parse.

   ocamljudge check BATCH
     BATCH holds records, each "<kind> <name>\n<len>\n<input><len>\n<output>"
     where kind is "ml" or "mli". For each record prints one line: "OK", or
     "TOKENS <name>" when the output's tokens (comments included) are not the
     input's, or "PARSE <name>" when the output does not parse. *)

let read_file path =
  let ic = open_in_bin path in
  let s = really_input_string ic (in_channel_length ic) in
  close_in ic;
  s

let parse kind text =
  let lexbuf = Lexing.from_string text in
  Location.input_name := "text";
  Lexer.init ();
  if kind = "mli" then `Sig (Parse.interface lexbuf)
  else `Str (Parse.implementation lexbuf)

(* The tokens as their source texts, then the comments. *)
let tokens text =
  let lexbuf = Lexing.from_string text in
  Lexer.init ();
  let rec loop acc =
    match Lexer.token lexbuf with
    | Parser.EOF -> List.rev acc
    | _ ->
        let s = lexbuf.Lexing.lex_start_p.Lexing.pos_cnum in
        let e = lexbuf.Lexing.lex_curr_p.Lexing.pos_cnum in
        loop (String.sub text s (e - s) :: acc)
  in
  let toks = loop [] in
  (toks, List.map fst (Lexer.comments ()))

let items path =
  let text = read_file path in
  let kind = if Filename.check_suffix path ".mli" then "mli" else "ml" in
  match parse kind text with
  | exception _ -> print_string "FAIL\n"
  | tree ->
      let locs =
        match tree with
        | `Str s -> List.map (fun i -> i.Parsetree.pstr_loc) s
        | `Sig s -> List.map (fun i -> i.Parsetree.psig_loc) s
      in
      print_string "OK";
      List.iter
        (fun l ->
          Printf.printf " %d %d" l.Location.loc_start.Lexing.pos_cnum
            l.Location.loc_end.Lexing.pos_cnum)
        locs;
      print_newline ()

let check batch =
  let ic = open_in_bin batch in
  let read_block () =
    let n = int_of_string (input_line ic) in
    really_input_string ic n
  in
  (try
     while true do
       let header = input_line ic in
       let kind, name =
         match String.index_opt header ' ' with
         | Some i -> (String.sub header 0 i, String.sub header (i + 1) (String.length header - i - 1))
         | None -> (header, "")
       in
       let input = read_block () in
       let output = read_block () in
       let same = try tokens input = tokens output with _ -> false in
       if not same then Printf.printf "TOKENS %s\n" name
       else
         match parse kind output with
         | exception _ -> Printf.printf "PARSE %s\n" name
         | _ -> print_string "OK\n"
     done
   with End_of_file -> ());
  close_in ic

let () =
  (* The sources' own warnings are no concern here. *)
  ignore (Warnings.parse_options false "-a");
  match Array.to_list Sys.argv with
  | [ _; "items"; list ] ->
      let ic = open_in list in
      (try
         while true do
           items (input_line ic)
         done
       with End_of_file -> ());
      close_in ic
  | [ _; "check"; batch ] -> check batch
  | _ ->
      prerr_endline "usage: ocamljudge items LIST | ocamljudge check BATCH";
      exit 2
