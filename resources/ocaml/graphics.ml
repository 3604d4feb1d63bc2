(* Tarnwick's graphics library. The picture lives here, as the RGBA bytes the
   graphics window takes (rows from the top down), and is handed over whole
   through the editor's graphics connection; the window's input events are
   fetched from it on demand.

   Wire format: frames of u32 length (the bytes after it, little-endian), u8
   operation, payload; Hello first, then one reply per request, in order. *)

exception Graphic_failure of string

let failf fmt = Printf.ksprintf (fun s -> raise (Graphic_failure s)) fmt

(* ---------------------------------------------------------------------- *)
(* Colours *)

type color = int

let rgb r g b = (r lsl 16) lor (g lsl 8) lor b
let black = 0x000000
let white = 0xFFFFFF
let red = 0xFF0000
let green = 0x00FF00
let blue = 0x0000FF
let yellow = 0xFFFF00
let cyan = 0x00FFFF
let magenta = 0xFF00FF
let background = white
let foreground = black
let transp = -1

(* A colour as the 4 bytes of an opaque pixel: red, green, blue, alpha. *)
let pixel_of_color c =
  Int32.of_int
    (((c lsr 16) land 255) lor (((c lsr 8) land 255) lsl 8)
     lor ((c land 255) lsl 16) lor (255 lsl 24))

(* ---------------------------------------------------------------------- *)
(* The connection *)

let op_hello = 1
let op_next_event = 2
let op_set_frame = 3
let op_picture = 4
let op_hide = 5
let protocol_version = 1
let max_title_bytes = 1024
let max_side = 4096

(* A reply that takes longer than this means the editor is stuck or gone;
   better an error than a toplevel that never comes back. *)
let reply_timeout = 30.0

type connection = { fd : Unix.file_descr; header : Bytes.t; mutable live : bool }

(* Closed once only: the descriptor's number may belong to another file
   afterwards. *)
let close_connection c =
  if c.live then begin
    c.live <- false;
    try Unix.close c.fd with Unix.Unix_error _ -> ()
  end

let rec no_eintr f x =
  try f x with Unix.Unix_error (Unix.EINTR, _, _) -> no_eintr f x

let describe_io_error = function
  | Unix.Unix_error ((Unix.EPIPE | Unix.ECONNRESET), _, _) | End_of_file ->
      "the editor closed the graphics connection"
  | Unix.Unix_error ((Unix.EAGAIN | Unix.EWOULDBLOCK), _, _) ->
      "the graphics window does not answer"
  | Unix.Unix_error (e, _, _) ->
      "graphics connection: " ^ Unix.error_message e
  | e -> Printexc.to_string e

(* Single writes: Unix.write may fail part way and lose the count. *)
let write_all c b off len =
  let off = ref off and len = ref len in
  while !len > 0 do
    let k = no_eintr (Unix.single_write c.fd b !off) !len in
    off := !off + k;
    len := !len - k
  done

let read_exactly c b len =
  let off = ref 0 in
  while !off < len do
    let k = no_eintr (Unix.read c.fd b !off) (len - !off) in
    if k = 0 then raise End_of_file;
    off := !off + k
  done

(* Sends one request whose payload is the concatenation of [parts] and
   returns the reply's payload. *)
let request c op parts =
  let n = List.fold_left (fun n (_, _, len) -> n + len) 0 parts in
  Bytes.set_int32_le c.header 0 (Int32.of_int (n + 1));
  Bytes.set_uint8 c.header 4 op;
  write_all c c.header 0 5;
  List.iter (fun (b, off, len) -> write_all c b off len) parts;
  read_exactly c c.header 5;
  let length = Int32.to_int (Bytes.get_int32_le c.header 0) in
  if Bytes.get_uint8 c.header 4 <> op || length < 1 || length > 4096 then
    raise (Failure "unexpected reply on the graphics connection");
  let payload = Bytes.create (length - 1) in
  read_exactly c payload (length - 1);
  payload

let runtime_directory () =
  match Sys.getenv_opt "XDG_RUNTIME_DIR" with
  | Some d when d <> "" -> d
  | _ ->
      (* Where the editor's toolkit puts it when the variable is unset. *)
      let tmp =
        match Sys.getenv_opt "TMPDIR" with Some t when t <> "" -> t | _ -> "/tmp"
      in
      let user =
        try (Unix.getpwuid (Unix.getuid ())).Unix.pw_name
        with Not_found -> string_of_int (Unix.getuid ())
      in
      Filename.concat tmp ("runtime-" ^ user)

let no_window_kind () =
  match Sys.getenv_opt "TARNWICK_TOPLEVEL_KIND" with
  | Some ("1" | "3") -> true
  | _ -> false

let connect () =
  if no_window_kind () then
    failf
      "Cannot open the graphics window: this toplevel kind has no graphics \
       window (choose a toplevel kind with graphics for this document)";
  let name =
    match Sys.getenv_opt "CAMLSERVERNAME" with
    | Some n when n <> "" -> n
    | _ ->
        failf
          "Cannot open the graphics window: CAMLSERVERNAME is not set (this \
           toplevel was not started by Tarnwick with a graphics window)"
  in
  if String.contains name '/' then
    failf "Cannot open the graphics window: bad CAMLSERVERNAME %S" name;
  let path = Filename.concat (runtime_directory ()) name in
  (* Writing to a connection the editor closed must be an error here, not
     the end of the toplevel. *)
  (match Sys.signal Sys.sigpipe Sys.Signal_ignore with
   | Sys.Signal_default -> ()
   | previous -> Sys.set_signal Sys.sigpipe previous);
  let fd = Unix.socket ~cloexec:true Unix.PF_UNIX Unix.SOCK_STREAM 0 in
  let c = { fd; header = Bytes.create 5; live = true } in
  (* An interrupt (Sys.Break) passes through as it is, the socket closed. *)
  (try
     no_eintr (Unix.connect fd) (Unix.ADDR_UNIX path);
     Unix.setsockopt_float fd Unix.SO_RCVTIMEO reply_timeout;
     Unix.setsockopt_float fd Unix.SO_SNDTIMEO reply_timeout
   with
   | Unix.Unix_error (e, _, _) ->
       close_connection c;
       failf "Cannot open the graphics window: cannot connect to %s (%s)" path
         (Unix.error_message e)
   | e -> close_connection c; raise e);
  let hello = Bytes.create 4 in
  Bytes.set_int32_le hello 0 (Int32.of_int protocol_version);
  (try
     let reply = request c op_hello [ (hello, 0, 4) ] in
     if Bytes.length reply <> 4
        || Int32.to_int (Bytes.get_int32_le reply 0) <> protocol_version
     then raise (Failure "the editor speaks another graphics protocol version")
   with
   | (Unix.Unix_error _ | End_of_file | Failure _) as e ->
       close_connection c;
       failf "Cannot open the graphics window: %s"
         (match e with Failure s -> s | e -> describe_io_error e)
   | e -> close_connection c; raise e);
  c

(* ---------------------------------------------------------------------- *)
(* The window *)

type window = {
  mutable conn : connection;
  (* A request was cut short (by an interrupt): the connection's replies
     can no longer be matched to requests, so the next call starts a new
     one. The window and its queued events live in the editor, not in the
     connection. *)
  mutable cut_short : bool;
  mutable width : int;
  mutable height : int;
  mutable left : int;
  mutable top : int;
  mutable title : string;
  (* What the window shows (or will at the next picture sent)... *)
  mutable screen : Bytes.t;
  (* ...and the backing store; the same bytes while the two are in step. *)
  mutable backing : Bytes.t;
  (* The connection is closed: the window went away during this call. *)
  mutable closed : bool;
}

let window : window option ref = ref None

(* Why there is no window any more, told to every call until the next
   open_graph. *)
let gone : string option ref = ref None

let display = ref true
let remember = ref true

(* The screen changed since the last picture sent. *)
let changed = ref false
let last_sent = ref neg_infinity

(* Set while a call of ours runs, so that the picture timer never sends in
   the middle of one. *)
let busy = ref false
let timer_armed = ref false

let default_title = "Caml graphics"

let abandon w why =
  (match !window with Some w' when w' == w -> window := None | _ -> ());
  w.closed <- true;
  gone := Some why;
  changed := false;
  close_connection w.conn

let the_window () =
  match !window with
  | Some w -> w
  | None -> (
      match !gone with
      | Some why -> raise (Graphic_failure why)
      | None ->
          raise
            (Graphic_failure
               "The graphics window is not open (open_graph opens it)"))

(* A request on the window's connection; any failure closes the window. *)
let call w op parts =
  if w.closed then
    raise (Graphic_failure (Option.value !gone ~default:"The graphics window is not open"));
  if w.cut_short then begin
    close_connection w.conn;
    match connect () with
    | conn -> w.conn <- conn; w.cut_short <- false
    | exception Graphic_failure why ->
        w.cut_short <- false;
        abandon w why;
        raise (Graphic_failure why)
    (* Interrupted again: the next call tries once more. *)
  end;
  match request w.conn op parts with
  | reply -> reply
  | exception ((Unix.Unix_error _ | End_of_file | Failure _) as e) ->
      let why = match e with Failure s -> s | e -> describe_io_error e in
      abandon w why;
      raise (Graphic_failure why)
  | exception e ->
      w.cut_short <- true;
      raise e

(* ---------------------------------------------------------------------- *)
(* Events *)

let mask_keydown = 1
let mask_mousedown = 2
let mask_mouseup = 4
let mask_mousemove = 8
let mask_windowclosed = 16

type raw_event = { mask : int; ex : int; ey : int; ekey : int }

(* Fetched from the window, not yet consumed: mouse events until a wait
   passes them, keys until they are read. *)
let events : raw_event Queue.t = Queue.create ()
let max_events = 4096
let mouse_x = ref 0
let mouse_y = ref 0
let button = ref false

let next_event w =
  let r = call w op_next_event [] in
  if Bytes.length r = 33 && Bytes.get_uint8 r 0 = 1 then
    let field i = Int64.to_int (Bytes.get_int64_le r (1 + (8 * i))) in
    Some { mask = field 0; ex = field 1; ey = field 2; ekey = field 3 }
  else None

let window_closed_message = "The graphics window was closed"

(* Takes everything the window has queued. *)
let fetch_events w =
  let rec loop got =
    match next_event w with
    | None -> got
    | Some e when e.mask = mask_windowclosed ->
        abandon w window_closed_message;
        raise (Graphic_failure window_closed_message)
    | Some e ->
        Queue.add e events;
        if Queue.length events > max_events then ignore (Queue.take events);
        loop true
  in
  loop false

(* ---------------------------------------------------------------------- *)
(* Pictures: sent whole, never more often than a screen refresh. Drawing
   faster than that leaves the picture pending; a timer sends it when the
   interval is over, so the last drawing always shows. *)

let picture_interval = 0.016

(* The process has one real-time timer. Ours never runs longer than the
   picture interval and never repeats; anything else is the program's own
   (its Unix.alarm, say), which we neither cancel nor replace. *)
let timer_is_ours () =
  let t = Unix.getitimer Unix.ITIMER_REAL in
  t.Unix.it_interval = 0. && t.Unix.it_value <= picture_interval +. 0.002

let disarm_timer () =
  if !timer_armed then begin
    timer_armed := false;
    if timer_is_ours () then
      ignore
        (Unix.setitimer Unix.ITIMER_REAL { Unix.it_interval = 0.; it_value = 0. })
  end

let send_picture w =
  disarm_timer ();
  changed := false;
  let flag = Bytes.make 1 '\001' in
  (match call w op_picture [ (flag, 0, 1); (w.screen, 0, Bytes.length w.screen) ] with
   | _ -> ()
   | exception (Graphic_failure _ as e) -> raise e
   | exception e ->
       (* Interrupted: the picture is still to be sent. *)
       changed := true;
       raise e);
  last_sent := Unix.gettimeofday ();
  (* The picture's answer is the moment to learn that the window was
     closed; the next call then says so. *)
  try ignore (fetch_events w) with Graphic_failure _ -> ()

(* The signal handler, one closure for the whole session, so that we can tell
   whether SIGALRM is still ours. *)
let alarm_action = ref (fun () -> ())
let alarm_handler (_ : int) = !alarm_action ()

(* The timer uses SIGALRM only while nobody else handles it. *)
let arm_timer delay =
  if not !timer_armed && (Unix.getitimer Unix.ITIMER_REAL).Unix.it_value = 0. then begin
    let usable =
      match Sys.signal Sys.sigalrm (Sys.Signal_handle alarm_handler) with
      | Sys.Signal_default -> true
      | Sys.Signal_handle f when f == alarm_handler -> true
      | previous -> Sys.set_signal Sys.sigalrm previous; false
    in
    if usable then begin
      timer_armed := true;
      ignore
        (Unix.setitimer Unix.ITIMER_REAL
           { Unix.it_interval = 0.; it_value = Float.max delay 0.001 })
    end
  end

let () =
  alarm_action :=
    fun () ->
      timer_armed := false;
      if !busy then arm_timer picture_interval
      else
        match !window with
        | Some w when !changed -> (
            busy := true;
            (* A failure is told by the next call; an interrupt goes on to
               the program, as it would have without us. *)
            try send_picture w; busy := false with
            | Graphic_failure _ -> busy := false
            | e -> busy := false; raise e)
        | _ -> ()

(* After drawing: show it, now or when the interval is over. *)
let present_soon w =
  if !changed then begin
    let wait = !last_sent +. picture_interval -. Unix.gettimeofday () in
    if wait <= 0. then send_picture w else arm_timer wait
  end

let present_now w = if !changed then send_picture w

(* Every entry point runs inside [guarded]. *)
let guarded f =
  if !busy then f ()
  else begin
    busy := true;
    match f () with
    | v -> busy := false; v
    | exception e -> busy := false; raise e
  end

let () =
  at_exit (fun () ->
      match !window with
      | Some w -> ( try guarded (fun () -> present_now w) with _ -> ())
      | None -> ())

(* ---------------------------------------------------------------------- *)
(* Drawing state and pixels *)

let current_color = ref black
let current_pixel = ref (pixel_of_color black)
let cx = ref 0
let cy = ref 0
let line_width = ref 1

let set_color c =
  current_color := c;
  current_pixel := pixel_of_color c

let separate_buffers w =
  if w.backing == w.screen then w.backing <- Bytes.copy w.screen

let offset w x y = (((w.height - 1 - y) * w.width) + x) * 4

(* The horizontal run of pixels x0..x1 on row y, clipped, in [v]. *)
let span w y x0 x1 v =
  if y >= 0 && y < w.height then begin
    let x0 = max x0 0 and x1 = min x1 (w.width - 1) in
    if x0 <= x1 then begin
      let paint b =
        let start = offset w x0 y and len = (x1 - x0 + 1) * 4 in
        Bytes.set_int32_le b start v;
        let filled = ref 4 in
        while !filled < len do
          let k = min !filled (len - !filled) in
          Bytes.blit b start b (start + !filled) k;
          filled := !filled + k
        done
      in
      if !display then paint w.screen;
      if !remember && w.backing != w.screen then paint w.backing
    end
  end

let set_pixel w x y v =
  if x >= 0 && x < w.width && y >= 0 && y < w.height then begin
    let o = offset w x y in
    if !display then Bytes.set_int32_le w.screen o v;
    if !remember && w.backing != w.screen then Bytes.set_int32_le w.backing o v
  end

(* A drawing call: the window must be open; what it drew is shown. *)
let drawing f =
  guarded (fun () ->
      let w = the_window () in
      f w;
      if !display then begin
        changed := true;
        present_soon w
      end)

(* A point of a line: a square of the line width around it. *)
let brush w x y =
  let lw = !line_width in
  if lw <= 1 then set_pixel w x y !current_pixel
  else begin
    let x0 = x - (lw / 2) and y0 = y - (lw / 2) in
    for yy = y0 to y0 + lw - 1 do
      span w yy x0 (x0 + lw - 1) !current_pixel
    done
  end

let line w x0 y0 x1 y1 =
  let dx = abs (x1 - x0) and dy = -abs (y1 - y0) in
  let sx = if x0 < x1 then 1 else -1 and sy = if y0 < y1 then 1 else -1 in
  let x = ref x0 and y = ref y0 and err = ref (dx + dy) in
  let continue = ref true in
  while !continue do
    brush w !x !y;
    if !x = x1 && !y = y1 then continue := false
    else begin
      let e2 = 2 * !err in
      if e2 >= dy then begin err := !err + dy; x := !x + sx end;
      if e2 <= dx then begin err := !err + dx; y := !y + sy end
    end
  done

let color_at w x y =
  let o = offset w x y in
  let b = w.backing in
  (Bytes.get_uint8 b o lsl 16) lor (Bytes.get_uint8 b (o + 1) lsl 8)
  lor Bytes.get_uint8 b (o + 2)

(* ---------------------------------------------------------------------- *)
(* Opening, closing, the frame *)

let send_frame w =
  let payload = Bytes.create 32 in
  List.iteri
    (fun i v -> Bytes.set_int64_le payload (8 * i) (Int64.bits_of_float v))
    [ float w.left; float w.top; float w.width; float w.height ];
  let title =
    if String.length w.title <= max_title_bytes then w.title
    else begin
      (* Cut at a character boundary. *)
      let n = ref max_title_bytes in
      while !n > 0 && Char.code w.title.[!n] land 0xC0 = 0x80 do decr n done;
      String.sub w.title 0 !n
    end
  in
  ignore
    (call w op_set_frame
       [ (payload, 0, 32); (Bytes.unsafe_of_string title, 0, String.length title) ])

let white_picture width height =
  let b = Bytes.create (width * height * 4) in
  let v = pixel_of_color white in
  Bytes.set_int32_le b 0 v;
  let filled = ref 4 and len = Bytes.length b in
  while !filled < len do
    let k = min !filled (len - !filled) in
    Bytes.blit b 0 b !filled k;
    filled := !filled + k
  done;
  b

let check_size what width height =
  if width < 1 || height < 1 || width > max_side || height > max_side then
    failf "%s: the window size %dx%d is outside 1x1 to %dx%d" what width height
      max_side max_side

(* " WxH+X+Y": whatever stands before the first space names a display. *)
let parse_geometry text =
  let g =
    match String.index_opt text ' ' with
    | Some i -> String.sub text (i + 1) (String.length text - i - 1)
    | None -> text
  in
  let g = String.trim g in
  let bad () =
    failf "open_graph: cannot read the geometry %S (expected \" WxH+X+Y\")" text
  in
  let n = String.length g in
  let pos = ref 0 in
  let number () =
    let start = !pos in
    while !pos < n && g.[!pos] >= '0' && g.[!pos] <= '9' do incr pos done;
    if !pos = start || !pos - start > 6 then bad ();
    int_of_string (String.sub g start (!pos - start))
  in
  let signed () =
    if !pos >= n then bad ();
    let negative = g.[!pos] = '-' in
    if g.[!pos] <> '+' && not negative then bad ();
    incr pos;
    let v = number () in
    if negative then -v else v
  in
  let size =
    if !pos < n && g.[!pos] >= '0' && g.[!pos] <= '9' then begin
      let width = number () in
      if !pos >= n || (g.[!pos] <> 'x' && g.[!pos] <> 'X') then bad ();
      incr pos;
      let height = number () in
      Some (width, height)
    end
    else None
  in
  let place =
    if !pos < n then begin
      let x = signed () in
      let y = signed () in
      Some (x, y)
    end
    else None
  in
  if !pos <> n then bad ();
  (size, place)

let reset_events () =
  Queue.clear events;
  mouse_x := 0;
  mouse_y := 0;
  button := false

let open_graph text =
  guarded (fun () ->
      let size, place =
        if String.contains text ' ' then parse_geometry text
        else
          (* No space: a geometry written without it, or only a display
             name, which has no meaning here. *)
          try parse_geometry text with Graphic_failure _ -> (None, None)
      in
      let width, height = Option.value size ~default:(600, 400) in
      check_size "open_graph" width height;
      let left, top = Option.value place ~default:(0, 0) in
      let w =
        match !window with
        | Some w -> w
        | None ->
            let conn = connect () in
            let screen = Bytes.create 0 in
            { conn; width; height; left; top; title = default_title; screen;
              backing = screen; closed = false; cut_short = false }
      in
      w.width <- width;
      w.height <- height;
      w.left <- left;
      w.top <- top;
      w.screen <- white_picture width height;
      w.backing <- w.screen;
      if not (!display && !remember) then separate_buffers w;
      (* The window keeps its queue while it is hidden or closed: what is
         still there (a click, or the user closing the window while the
         program was not looking) belongs to the window as it was. *)
      while next_event w <> None do () done;
      window := Some w;
      gone := None;
      reset_events ();
      cx := 0;
      cy := 0;
      send_frame w;
      changed := true;
      send_picture w)

let close_graph () =
  guarded (fun () ->
      disarm_timer ();
      (* No picture can be pending now: SIGALRM goes back to its default,
         for the program or for a copy of this library loaded later, also
         when the window went away before. *)
      (match Sys.signal Sys.sigalrm Sys.Signal_default with
       | Sys.Signal_handle f when f == alarm_handler -> ()
       | previous -> Sys.set_signal Sys.sigalrm previous);
      match !window with
      | None -> ()
      | Some w ->
          (try ignore (call w op_hide []) with Graphic_failure _ -> ());
          abandon w "The graphics window is not open (open_graph opens it)")

let set_window_title t =
  guarded (fun () ->
      let w = the_window () in
      w.title <- t;
      send_frame w)

let resize_window width height =
  guarded (fun () ->
      let w = the_window () in
      check_size "resize_window" width height;
      let copy old =
        let b = white_picture width height in
        let cols = min width w.width and rows = min height w.height in
        for y = 0 to rows - 1 do
          Bytes.blit old (offset w 0 y) b
            ((((height - 1 - y) * width)) * 4)
            (cols * 4)
        done;
        b
      in
      let shared = w.backing == w.screen in
      let screen = copy w.screen in
      let backing = if shared then screen else copy w.backing in
      w.width <- width;
      w.height <- height;
      w.screen <- screen;
      w.backing <- backing;
      send_frame w;
      changed := true;
      send_picture w)

let size_x () = guarded (fun () -> (the_window ()).width)
let size_y () = guarded (fun () -> (the_window ()).height)

let clear_graph () =
  drawing (fun w ->
      let v = pixel_of_color background in
      for y = 0 to w.height - 1 do span w y 0 (w.width - 1) v done)

(* ---------------------------------------------------------------------- *)
(* Double buffering *)

let synchronize () =
  guarded (fun () ->
      let w = the_window () in
      if w.backing != w.screen then begin
        if !display && !remember then w.screen <- w.backing
        else Bytes.blit w.backing 0 w.screen 0 (Bytes.length w.screen)
      end;
      changed := true;
      present_soon w)

let display_mode b =
  guarded (fun () ->
      display := b;
      match !window with
      | Some w when not (b && !remember) -> separate_buffers w
      | _ -> ())

let remember_mode b =
  guarded (fun () ->
      remember := b;
      match !window with
      | Some w when not (b && !display) -> separate_buffers w
      | _ -> ())

(* Either way, drawing goes to the backing store. *)
let auto_synchronize b =
  remember_mode true;
  display_mode b;
  if b && !window <> None then synchronize ()

(* ---------------------------------------------------------------------- *)
(* Points and lines *)

let plot x y = drawing (fun w -> set_pixel w x y !current_pixel)
let plots points = drawing (fun w -> Array.iter (fun (x, y) -> set_pixel w x y !current_pixel) points)

let point_color x y =
  guarded (fun () ->
      let w = the_window () in
      if x < 0 || y < 0 || x >= w.width || y >= w.height then
        failf "point_color: (%d, %d) is outside the %dx%d window" x y w.width
          w.height;
      color_at w x y)

let moveto x y = cx := x; cy := y
let rmoveto dx dy = cx := !cx + dx; cy := !cy + dy
let current_x () = !cx
let current_y () = !cy
let current_point () = (!cx, !cy)

let lineto x y =
  drawing (fun w -> line w !cx !cy x y);
  moveto x y

let rlineto dx dy = lineto (!cx + dx) (!cy + dy)

let polyline w points closed =
  let n = Array.length points in
  for i = 0 to n - 2 do
    let x0, y0 = points.(i) and x1, y1 = points.(i + 1) in
    line w x0 y0 x1 y1
  done;
  if n = 1 then (let x, y = points.(0) in brush w x y);
  if closed && n > 2 then begin
    let x0, y0 = points.(n - 1) and x1, y1 = points.(0) in
    line w x0 y0 x1 y1
  end

let draw_poly_line points = drawing (fun w -> polyline w points false)
let draw_poly points = drawing (fun w -> polyline w points true)

let draw_segments segments =
  drawing (fun w -> Array.iter (fun (x0, y0, x1, y1) -> line w x0 y0 x1 y1) segments)

let curveto (x1, y1) (x2, y2) (x3, y3) =
  let x0 = float !cx and y0 = float !cy in
  let steps = 32 in
  let points =
    Array.init (steps + 1) (fun i ->
        let t = float i /. float steps in
        let u = 1. -. t in
        let bez a b c d =
          (u *. u *. u *. a) +. (3. *. u *. u *. t *. b) +. (3. *. u *. t *. t *. c)
          +. (t *. t *. t *. d)
        in
        ( int_of_float (Float.round (bez x0 (float x1) (float x2) (float x3))),
          int_of_float (Float.round (bez y0 (float y1) (float y2) (float y3))) ))
  in
  draw_poly_line points;
  moveto x3 y3

let check_extent what a b =
  if a < 0 || b < 0 then invalid_arg (Printf.sprintf "Graphics.%s: negative size" what)

let draw_rect x y width height =
  check_extent "draw_rect" width height;
  drawing (fun w ->
      polyline w [| (x, y); (x + width, y); (x + width, y + height); (x, y + height) |] true)

(* The quarter of an ellipse's outline from the top to the right, by the
   midpoint method: [f dx dy] for each point, dx and dy >= 0. Mirrored into
   the four quarters it gives a symmetric outline with no gaps. *)
let quarter_ellipse rx ry f =
  if rx = 0 || ry = 0 then begin
    for dx = 0 to rx do f dx 0 done;
    for dy = 0 to ry do f 0 dy done
  end
  else begin
    let rx2 = float (rx * rx) and ry2 = float (ry * ry) in
    let x = ref 0 and y = ref ry in
    let ddx = ref 0. and ddy = ref (2. *. rx2 *. float ry) in
    let d1 = ref (ry2 -. (rx2 *. float ry) +. (0.25 *. rx2)) in
    while !ddx < !ddy do
      f !x !y;
      incr x;
      ddx := !ddx +. (2. *. ry2);
      if !d1 < 0. then d1 := !d1 +. !ddx +. ry2
      else begin
        decr y;
        ddy := !ddy -. (2. *. rx2);
        d1 := !d1 +. !ddx -. !ddy +. ry2
      end
    done;
    let d2 =
      ref
        ((ry2 *. ((float !x +. 0.5) ** 2.)) +. (rx2 *. (float (!y - 1) ** 2.))
        -. (rx2 *. ry2))
    in
    while !y >= 0 do
      f !x !y;
      decr y;
      ddy := !ddy -. (2. *. rx2);
      if !d2 > 0. then d2 := !d2 +. rx2 -. !ddy
      else begin
        incr x;
        ddx := !ddx +. (2. *. ry2);
        d2 := !d2 +. !ddx -. !ddy +. rx2
      end
    done
  end

let full_sweep a1 a2 = abs (a2 - a1) >= 360

(* Whether the point (dx, dy) from the centre lies between the angles a1 and
   a2 (degrees, counter-clockwise from the right), measured on the ellipse's
   own parameter so that arcs of ellipses meet their quarters. *)
let in_sweep rx ry a1 a2 dx dy =
  full_sweep a1 a2
  || begin
       let lo = float (min a1 a2) and hi = float (max a1 a2) in
       let a =
         Float.atan2 (float dy /. float (max ry 1)) (float dx /. float (max rx 1))
         *. 180. /. Float.pi
       in
       let a = ref a in
       while !a < lo do a := !a +. 360. done;
       while !a >= lo +. 360. do a := !a -. 360. done;
       !a <= hi
     end

let outline w x y rx ry a1 a2 =
  let mark dx dy = if in_sweep rx ry a1 a2 dx dy then brush w (x + dx) (y + dy) in
  quarter_ellipse rx ry (fun dx dy ->
      mark dx dy;
      mark (-dx) dy;
      mark dx (-dy);
      mark (-dx) (-dy))

let draw_arc x y rx ry a1 a2 =
  check_extent "draw_arc" rx ry;
  drawing (fun w -> outline w x y rx ry a1 a2)

let draw_ellipse x y rx ry =
  check_extent "draw_ellipse" rx ry;
  drawing (fun w -> outline w x y rx ry 0 360)

let draw_circle x y r =
  check_extent "draw_circle" r r;
  drawing (fun w -> outline w x y r r 0 360)

let set_line_width n =
  if n < 0 then invalid_arg "Graphics.set_line_width: negative width";
  line_width := n

(* ---------------------------------------------------------------------- *)
(* Filling *)

let fill_rect x y width height =
  check_extent "fill_rect" width height;
  drawing (fun w ->
      for yy = max y 0 to min (y + height - 1) (w.height - 1) do
        span w yy x (x + width - 1) !current_pixel
      done)

(* Even-odd rule, sampled at the pixels' centres: a polygon over the square
   (0,0)-(4,4) fills the same 4 by 4 pixels as fill_rect 0 0 4 4. *)
let fill_poly points =
  drawing (fun w ->
      let n = Array.length points in
      if n >= 3 then begin
        let ymin = Array.fold_left (fun m (_, y) -> min m y) max_int points in
        let ymax = Array.fold_left (fun m (_, y) -> max m y) min_int points in
        let crossings = Array.make n 0. in
        for row = max ymin 0 to min (ymax - 1) (w.height - 1) do
          let sy = float row +. 0.5 in
          let k = ref 0 in
          for i = 0 to n - 1 do
            let x0, y0 = points.(i) and x1, y1 = points.((i + 1) mod n) in
            let fy0 = float y0 and fy1 = float y1 in
            if (fy0 <= sy && sy < fy1) || (fy1 <= sy && sy < fy0) then begin
              crossings.(!k) <-
                float x0 +. ((sy -. fy0) *. float (x1 - x0) /. (fy1 -. fy0));
              incr k
            end
          done;
          let xs = Array.sub crossings 0 !k in
          Array.sort compare xs;
          let i = ref 0 in
          while !i + 1 < !k do
            (* Pixels whose centre lies in [a, b). *)
            let a = int_of_float (Float.ceil (xs.(!i) -. 0.5)) in
            let b = int_of_float (Float.ceil (xs.(!i + 1) -. 0.5)) - 1 in
            span w row a b !current_pixel;
            i := !i + 2
          done
        done
      end)

(* The rows between the outline's points: the filled shape covers its own
   outline. *)
let fill_ellipse_part w x y rx ry a1 a2 =
  let half = Array.make (ry + 1) 0 in
  quarter_ellipse rx ry (fun dx dy -> if dx > half.(dy) then half.(dy) <- dx);
  for dy = -ry to ry do
    let h = half.(abs dy) in
    if full_sweep a1 a2 then span w (y + dy) (x - h) (x + h) !current_pixel
    else
      for dx = -h to h do
        if (dx = 0 && dy = 0) || in_sweep rx ry a1 a2 dx dy then
          set_pixel w (x + dx) (y + dy) !current_pixel
      done
  done

let fill_arc x y rx ry a1 a2 =
  check_extent "fill_arc" rx ry;
  drawing (fun w -> fill_ellipse_part w x y rx ry a1 a2)

let fill_ellipse x y rx ry =
  check_extent "fill_ellipse" rx ry;
  drawing (fun w -> fill_ellipse_part w x y rx ry 0 360)

let fill_circle x y r =
  check_extent "fill_circle" r r;
  drawing (fun w -> fill_ellipse_part w x y r r 0 360)

(* ---------------------------------------------------------------------- *)
(* Text: a 5 by 9 font of our own (7 rows above the baseline, 2 below) in 6
   by 10 cells. Each glyph lists its rows from the top; '#' is ink. *)

let glyph_rows =
  [|
    (' ', "");
    ('!', "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..");
    ('"', ".#.#. .#.#. .#.#.");
    ('#', ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.");
    ('$', "..#.. .#### #.#.. .###. ..#.# ####. ..#..");
    ('%', "##... ##..# ...#. ..#.. .#... #..## ...##");
    ('&', ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#");
    ('\'', "..#.. ..#.. .#...");
    ('(', "...#. ..#.. .#... .#... .#... ..#.. ...#.");
    (')', ".#... ..#.. ...#. ...#. ...#. ..#.. .#...");
    ('*', "..... ..#.. #.#.# .###. #.#.# ..#..");
    ('+', "..... ..#.. ..#.. ##### ..#.. ..#..");
    (',', "..... ..... ..... ..... ..... .##.. ..#.. .#...");
    ('-', "..... ..... ..... #####");
    ('.', "..... ..... ..... ..... ..... .##.. .##..");
    ('/', "..... ....# ...#. ..#.. .#... #....");
    ('0', ".###. #...# #..## #.#.# ##..# #...# .###.");
    ('1', "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.");
    ('2', ".###. #...# ....# ...#. ..#.. .#... #####");
    ('3', "##### ...#. ..#.. ...#. ....# #...# .###.");
    ('4', "...#. ..##. .#.#. #..#. ##### ...#. ...#.");
    ('5', "##### #.... ####. ....# ....# #...# .###.");
    ('6', "..##. .#... #.... ####. #...# #...# .###.");
    ('7', "##### ....# ...#. ..#.. .#... .#... .#...");
    ('8', ".###. #...# #...# .###. #...# #...# .###.");
    ('9', ".###. #...# #...# .#### ....# ...#. .##..");
    (':', "..... .##.. .##.. ..... .##.. .##..");
    (';', "..... .##.. .##.. ..... .##.. ..#.. .#...");
    ('<', "...#. ..#.. .#... #.... .#... ..#.. ...#.");
    ('=', "..... ..... ##### ..... #####");
    ('>', ".#... ..#.. ...#. ....# ...#. ..#.. .#...");
    ('?', ".###. #...# ....# ...#. ..#.. ..... ..#..");
    ('@', ".###. #...# ....# .##.# #.#.# #.#.# .###.");
    ('A', ".###. #...# #...# ##### #...# #...# #...#");
    ('B', "####. #...# #...# ####. #...# #...# ####.");
    ('C', ".###. #...# #.... #.... #.... #...# .###.");
    ('D', "###.. #..#. #...# #...# #...# #..#. ###..");
    ('E', "##### #.... #.... ####. #.... #.... #####");
    ('F', "##### #.... #.... ####. #.... #.... #....");
    ('G', ".###. #...# #.... #.### #...# #...# .####");
    ('H', "#...# #...# #...# ##### #...# #...# #...#");
    ('I', ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.");
    ('J', "..### ...#. ...#. ...#. ...#. #..#. .##..");
    ('K', "#...# #..#. #.#.. ##... #.#.. #..#. #...#");
    ('L', "#.... #.... #.... #.... #.... #.... #####");
    ('M', "#...# ##.## #.#.# #.#.# #...# #...# #...#");
    ('N', "#...# #...# ##..# #.#.# #..## #...# #...#");
    ('O', ".###. #...# #...# #...# #...# #...# .###.");
    ('P', "####. #...# #...# ####. #.... #.... #....");
    ('Q', ".###. #...# #...# #...# #.#.# #..#. .##.#");
    ('R', "####. #...# #...# ####. #.#.. #..#. #...#");
    ('S', ".#### #.... #.... .###. ....# ....# ####.");
    ('T', "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..");
    ('U', "#...# #...# #...# #...# #...# #...# .###.");
    ('V', "#...# #...# #...# #...# #...# .#.#. ..#..");
    ('W', "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.");
    ('X', "#...# #...# .#.#. ..#.. .#.#. #...# #...#");
    ('Y', "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..");
    ('Z', "##### ....# ...#. ..#.. .#... #.... #####");
    ('[', ".###. .#... .#... .#... .#... .#... .###.");
    ('\\', "..... #.... .#... ..#.. ...#. ....#");
    (']', ".###. ...#. ...#. ...#. ...#. ...#. .###.");
    ('^', "..#.. .#.#. #...#");
    ('_', "..... ..... ..... ..... ..... ..... #####");
    ('`', ".#... ..#.. ...#.");
    ('a', "..... ..... .###. ....# .#### #...# .####");
    ('b', "#.... #.... #.##. ##..# #...# #...# ####.");
    ('c', "..... ..... .###. #.... #.... #...# .###.");
    ('d', "....# ....# .##.# #..## #...# #...# .####");
    ('e', "..... ..... .###. #...# ##### #.... .###.");
    ('f', "..##. .#..# .#... ###.. .#... .#... .#...");
    ('g', "..... ..... .#### #...# #...# #...# .#### ....# .###.");
    ('h', "#.... #.... #.##. ##..# #...# #...# #...#");
    ('i', "..#.. ..... .##.. ..#.. ..#.. ..#.. .###.");
    ('j', "...#. ..... ..##. ...#. ...#. ...#. ...#. #..#. .##..");
    ('k', "#.... #.... #..#. #.#.. ##... #.#.. #..#.");
    ('l', ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.");
    ('m', "..... ..... ##.#. #.#.# #.#.# #...# #...#");
    ('n', "..... ..... #.##. ##..# #...# #...# #...#");
    ('o', "..... ..... .###. #...# #...# #...# .###.");
    ('p', "..... ..... ####. #...# #...# #...# ####. #.... #....");
    ('q', "..... ..... .#### #...# #...# #...# .#### ....# ....#");
    ('r', "..... ..... #.##. ##..# #.... #.... #....");
    ('s', "..... ..... .###. #.... .###. ....# ####.");
    ('t', ".#... .#... ###.. .#... .#... .#..# ..##.");
    ('u', "..... ..... #...# #...# #...# #..## .##.#");
    ('v', "..... ..... #...# #...# #...# .#.#. ..#..");
    ('w', "..... ..... #...# #...# #.#.# #.#.# .#.#.");
    ('x', "..... ..... #...# .#.#. ..#.. .#.#. #...#");
    ('y', "..... ..... #...# #...# #...# #...# .#### ....# .###.");
    ('z', "..... ..... ##### ...#. ..#.. .#... #####");
    ('{', "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#.");
    ('|', "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..");
    ('}', ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#...");
    ('~', "..... ..... .#... #.#.# ...#.");
  |]

(* Characters outside printable ASCII: an empty box. *)
let unknown_glyph = "##### #...# #...# #...# #...# #...# #####"

let char_width = 6
let char_height = 10
let glyph_rows_count = 9

(* Each glyph as 9 row masks, bit 4 the leftmost column; the table is
   indexed by character code from 32. *)
let decode rows =
  let masks = Array.make glyph_rows_count 0 in
  List.iteri
    (fun r row ->
      if r < glyph_rows_count && row <> "" then
        String.iteri (fun c ch -> if ch = '#' then masks.(r) <- masks.(r) lor (1 lsl (4 - c))) row)
    (String.split_on_char ' ' rows);
  masks

let font =
  Array.mapi
    (fun i (c, rows) ->
      assert (Char.code c = i + 32);
      decode rows)
    glyph_rows
let unknown = decode unknown_glyph

let glyph c =
  let code = Char.code c in
  if code >= 32 && code < 127 then font.(code - 32) else unknown

(* Glyph row r (0 at the top) lies on pixel row y + 8 - r of a cell whose
   bottom-left corner is (x, y); the baseline is row 6. *)
let draw_glyph w x y c =
  let masks = glyph c in
  for r = 0 to glyph_rows_count - 1 do
    let m = masks.(r) in
    if m <> 0 then
      for col = 0 to 4 do
        if m land (1 lsl (4 - col)) <> 0 then
          set_pixel w (x + col) (y + 8 - r) !current_pixel
      done
  done

let draw_string s =
  drawing (fun w ->
      String.iteri (fun i c -> draw_glyph w (!cx + (i * char_width)) !cy c) s);
  cx := !cx + (String.length s * char_width)

let draw_char c = draw_string (String.make 1 c)
let text_size s = (String.length s * char_width, char_height)
let set_font (_ : string) = ()
let set_text_size (_ : int) = ()

(* ---------------------------------------------------------------------- *)
(* Images: colours in rows from the top, [transp] where nothing is drawn. *)

type image = { iw : int; ih : int; pixels : color array }

let make_image m =
  let ih = Array.length m in
  let iw = if ih = 0 then 0 else Array.length m.(0) in
  Array.iter
    (fun row ->
      if Array.length row <> iw then invalid_arg "Graphics.make_image: rows of unequal length")
    m;
  { iw; ih; pixels = Array.concat (Array.to_list m) }

let dump_image img = Array.init img.ih (fun r -> Array.sub img.pixels (r * img.iw) img.iw)

let create_image iw ih =
  check_extent "create_image" iw ih;
  { iw; ih; pixels = Array.make (iw * ih) black }

let draw_image img x y =
  drawing (fun w ->
      for r = 0 to img.ih - 1 do
        for c = 0 to img.iw - 1 do
          let col = img.pixels.((r * img.iw) + c) in
          if col <> transp then set_pixel w (x + c) (y + img.ih - 1 - r) (pixel_of_color col)
        done
      done)

let blit_image img x y =
  guarded (fun () ->
      let w = the_window () in
      for r = 0 to img.ih - 1 do
        for c = 0 to img.iw - 1 do
          let px = x + c and py = y + img.ih - 1 - r in
          let i = (r * img.iw) + c in
          (* The image's transparent pixels stay transparent. *)
          if px >= 0 && px < w.width && py >= 0 && py < w.height
             && img.pixels.(i) <> transp
          then img.pixels.(i) <- color_at w px py
        done
      done)

let get_image x y iw ih =
  let img = create_image iw ih in
  blit_image img x y;
  img

(* ---------------------------------------------------------------------- *)
(* Events *)

type status = {
  mouse_x : int;
  mouse_y : int;
  button : bool;
  keypressed : bool;
  key : char;
}

type event = Button_down | Button_up | Key_pressed | Mouse_motion | Poll

let char_of_key k = if k >= 0 && k < 256 then Char.chr k else '?'

let first_key () =
  Queue.fold (fun found e -> match found with
      | None when e.mask = mask_keydown -> Some e
      | _ -> found) None events

let current_status () =
  let key = first_key () in
  { mouse_x = !mouse_x; mouse_y = !mouse_y; button = !button;
    keypressed = key <> None;
    key = (match key with Some e -> char_of_key e.ekey | None -> '\000') }

(* Goes through the fetched events in order: the first one [wanted] takes is
   removed and returned; mouse events before it are used up (they move the
   mouse and the button), keys stay for a later read. *)
let take_event wanted =
  let kept = Queue.create () in
  let found = ref None in
  while !found = None && not (Queue.is_empty events) do
    let e = Queue.take events in
    if e.mask = mask_keydown then begin
      if wanted e then found := Some e else Queue.add e kept
    end
    else begin
      mouse_x := e.ex;
      mouse_y := e.ey;
      if e.mask = mask_mousedown then button := true
      else if e.mask = mask_mouseup then button := false;
      if wanted e then found := Some e
    end
  done;
  Queue.transfer events kept;
  Queue.transfer kept events;
  !found

let wait_next_event list =
  guarded (fun () ->
      let w = the_window () in
      let has ev = List.mem ev list in
      let poll = has Poll in
      (* A poll only looks: it uses up no key and waits for no event. *)
      let wanted e =
        (not poll)
        && ((e.mask = mask_keydown && has Key_pressed)
            || (e.mask = mask_mousedown && has Button_down)
            || (e.mask = mask_mouseup && has Button_up)
            || (e.mask = mask_mousemove && has Mouse_motion))
      in
      (* Before waiting, the window shows everything drawn so far. *)
      if not poll then present_now w;
      ignore (fetch_events w);
      let pause = ref 0.002 in
      let rec loop () =
        match take_event wanted with
        | Some e ->
            let s = current_status () in
            if e.mask = mask_keydown then
              { s with mouse_x = e.ex; mouse_y = e.ey; keypressed = true;
                       key = char_of_key e.ekey }
            else s
        | None when poll -> current_status ()
        | None ->
            if not (fetch_events w) then begin
              Unix.sleepf !pause;
              pause := Float.min 0.02 (!pause *. 2.)
            end;
            loop ()
      in
      let s = loop () in
      if poll then present_soon w;
      s)

let key_pressed () = (wait_next_event [ Poll ]).keypressed
let read_key () = (wait_next_event [ Key_pressed ]).key

let mouse_pos () =
  let s = wait_next_event [ Poll ] in
  (s.mouse_x, s.mouse_y)

let button_down () = (wait_next_event [ Poll ]).button

let loop_at_exit list handler =
  at_exit (fun () ->
      try
        while true do
          handler (wait_next_event list)
        done
      with Exit | Graphic_failure _ -> ())

let sound (_ : int) (_ : int) = ()
