(* Shapes, modules and a little exception handling. *)

module type SHAPE = sig
  type t
  val area : t -> float
  val name : string
end

module Square = struct
  type t = float
  let area s = s *. s
  let name = "square"
end

module Circle = struct
  type t = { radius : float }
  let area c = 3.14159 *. c.radius *. c.radius
  let name = "circle"
end

module Describe (S : SHAPE) = struct
  let show x = Printf.sprintf "%s of area %.2f" S.name (S.area x)
end

module DS = Describe (Square)

exception Negative of float

let check x =
  if x < 0.0 then raise (Negative x) else x

let safe_area x =
  try DS.show (check x) with
  | Negative v -> "negative: " ^ string_of_float v
  | Failure msg -> msg

let pairs =
  List.map (fun (a, b) -> a +. b) [ (1.0, 2.0); (3.0, 4.0) ]

let labelled ~width ?(height = 2.0) () = width *. height

let total = labelled ~width:3.0 () +. labelled ~width:1.0 ~height:5.0 ()

let rec fib n =
  if n < 2 then n
  else fib (n - 1) + fib (n - 2)

let () =
  print_endline (safe_area 2.0);
  print_endline (safe_area (-1.0));
  List.iter (fun x -> print_float x; print_newline ()) pairs;
  Printf.printf "%f %d\n" total (fib 10);
  let c = { Circle.radius = 1.0 } in
  let c2 = { c with Circle.radius = 2.0 } in
  Printf.printf "%f %f\n" (Circle.area c) (Circle.area c2)
