(* Tarnwick's graphics library: the classic Graphics interface, drawing into
   the graphics window of the document whose toplevel loaded it.

   The picture is kept here, in memory, and handed to the window whole; the
   window's input events are read back from it. Coordinates count pixels
   from the bottom-left corner of the window, y growing upwards. *)

exception Graphic_failure of string
(** Raised by every function here when the window cannot be reached: the
    toplevel has no graphics window, the window is not open, the user
    closed it, or the editor's connection is gone. *)

(** {1 The window} *)

val open_graph : string -> unit
(** [open_graph " WxH+X+Y"] shows the window, [W] by [H] pixels (600 by 400
    when left out), its top-left corner [X], [Y] from the top-left of the
    screen. Whatever comes before the first space is ignored. Opening an
    open window starts afresh, white. *)

val close_graph : unit -> unit
(** Hides the window; drawing raises [Graphic_failure] until it is opened
    again. *)

val set_window_title : string -> unit
val resize_window : int -> int -> unit
(** The picture keeps its bottom-left part; new area is white. *)

val clear_graph : unit -> unit
(** Fills the window with the background colour. *)

val size_x : unit -> int
val size_y : unit -> int

(** {1 Colours} *)

type color = int
(** [0xRRGGBB]. *)

val rgb : int -> int -> int -> color
val set_color : color -> unit
val background : color
val foreground : color
val black : color
val white : color
val red : color
val green : color
val blue : color
val yellow : color
val cyan : color
val magenta : color

(** {1 Points and lines} *)

val plot : int -> int -> unit
val plots : (int * int) array -> unit
val point_color : int -> int -> color
val moveto : int -> int -> unit
val rmoveto : int -> int -> unit
val current_x : unit -> int
val current_y : unit -> int
val current_point : unit -> int * int
val lineto : int -> int -> unit
val rlineto : int -> int -> unit
val curveto : int * int -> int * int -> int * int -> unit
val draw_rect : int -> int -> int -> int -> unit
(** [draw_rect x y w h]: the outline through the corners [(x, y)] and
    [(x + w, y + h)]. *)

val draw_poly_line : (int * int) array -> unit
val draw_poly : (int * int) array -> unit
val draw_segments : (int * int * int * int) array -> unit
val draw_arc : int -> int -> int -> int -> int -> int -> unit
(** [draw_arc x y rx ry a1 a2]: the part of the ellipse centred on [(x, y)]
    from angle [a1] to [a2], in degrees counter-clockwise from the right. *)

val draw_ellipse : int -> int -> int -> int -> unit
val draw_circle : int -> int -> int -> unit
val set_line_width : int -> unit

(** {1 Text} *)

val draw_char : char -> unit
val draw_string : string -> unit
(** Draws at the current point, the text's bottom-left corner there, and
    moves the current point past it. One built-in font, 6 by 10 pixels a
    character. *)

val set_font : string -> unit
val set_text_size : int -> unit
(** Accepted for compatibility: there is a single font. *)

val text_size : string -> int * int

(** {1 Filling} *)

val fill_rect : int -> int -> int -> int -> unit
(** [fill_rect x y w h]: the [w] by [h] pixels from [(x, y)] up and right. *)

val fill_poly : (int * int) array -> unit
val fill_arc : int -> int -> int -> int -> int -> int -> unit
val fill_ellipse : int -> int -> int -> int -> unit
val fill_circle : int -> int -> int -> unit

(** {1 Images} *)

type image

val transp : color
(** In an image, a pixel that drawing the image leaves untouched. *)

val make_image : color array array -> image
(** Rows from the top one down. *)

val dump_image : image -> color array array
val draw_image : image -> int -> int -> unit
(** With the image's bottom-left corner at the point given. *)

val get_image : int -> int -> int -> int -> image
val create_image : int -> int -> image
val blit_image : image -> int -> int -> unit
(** [blit_image img x y] copies the window's pixels from [(x, y)] up and
    right into [img]. *)

(** {1 Events} *)

type status = {
  mouse_x : int;
  mouse_y : int;
  button : bool;
  keypressed : bool;
  key : char;
}

type event =
  | Button_down
  | Button_up
  | Key_pressed
  | Mouse_motion  (** The window reports the mouse moving with the button held. *)
  | Poll

val wait_next_event : event list -> status
val loop_at_exit : event list -> (status -> unit) -> unit
val key_pressed : unit -> bool
val read_key : unit -> char
val mouse_pos : unit -> int * int
(** Where the mouse was at the last event the window reported. *)

val button_down : unit -> bool
val sound : int -> int -> unit
(** Does nothing: the window has no sound. *)

(** {1 Double buffering} *)

val auto_synchronize : bool -> unit
val synchronize : unit -> unit
val display_mode : bool -> unit
val remember_mode : bool -> unit
