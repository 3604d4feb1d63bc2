(* A bank queue simulation: customers arrive, wait and are served. *)

type customer = { id : int; arrival : int; mutable served : int option }

type event =
  | Arrive of customer
  | Serve of int
  | Close

let make_customer id arrival = { id = id; arrival = arrival; served = None }

let rec insert x = function
  | [] -> [x]
  | y :: rest when y.arrival <= x.arrival -> y :: insert x rest
  | l -> x :: l

let describe = function
  | Arrive c -> Printf.sprintf "arrive %d at %d" c.id c.arrival
  | Serve n -> "serve " ^ string_of_int n
  | Close -> "close"

let waiting_time c =
  match c.served with
  | Some t -> t - c.arrival
  | None -> 0

let simulate customers =
  let clock = ref 0 in
  let queue = Queue.create () in
  List.iter (fun c -> Queue.add c queue) customers;
  while not (Queue.is_empty queue) do
    let c = Queue.pop queue in
    if c.arrival > !clock then
      clock := c.arrival
    else begin
      incr clock;
      print_string "busy "
    end;
    c.served <- Some !clock;
    clock := !clock + 3
  done;
  List.fold_left (fun acc c -> acc + waiting_time c) 0 customers

let () =
  let customers = [ make_customer 1 0; make_customer 2 1; make_customer 3 7 ] in
  let total = simulate customers in
  for i = 1 to 3 do
    print_int i;
    print_char ' '
  done;
  print_newline ();
  Printf.printf "total waiting: %d\n" total;
  let arr = [| 1; 2; 3 |] in
  arr.(0) <- arr.(1) + arr.(2);
  let s = Bytes.of_string "abc" in
  Bytes.set s 0 'z';
  print_endline (Bytes.to_string s ^ String.make 1 "xyz".[1])
