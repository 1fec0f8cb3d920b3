/* A C program that drives the status-column picker through the window system's C interface
 * alone: input queued for the modal dialog, the grid's state as text, a picture. Exit status 0
 * when every check holds; each failed check is printed. */
#include <stdio.h>
#include <string.h>

#include "kq_winsys.h"
#include "picker_host.h"

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

/* The centre of the mark cell of a row: columns 20 and 40 wide, rows 18 high, lines of 1. */
#define MARK_X 41
#define ROW_Y(r) ((r)*19 + 9)

static int contains(const char* text, const char* part) {
  return strstr(text, part) != NULL;
}

int main(int argc, char** argv) {
  char state[16384];
  const char* picture = argc > 1 ? argv[1] : "picker.png";
  picker_host_start();

  /* One click on row 5's mark, a picture of the open dialog, then OK: bit 5 is cleared, the
   * others stay. */
  kq_ws_queue_begin();
  CHECK(kq_ws_click("frm_st/st_sg", KQ_WS_LEFT, MARK_X, ROW_Y(5), 0) == KQ_WS_OK);
  CHECK(kq_ws_picture("frm_st", picture) == KQ_WS_OK); /* taken when the step runs */
  CHECK(kq_ws_click("frm_st/b_ok", KQ_WS_LEFT, KQ_WS_CENTRE, KQ_WS_CENTRE, 0) == KQ_WS_OK);
  kq_ws_queue_end();
  CHECK(picker_host_show() == 1);
  CHECK(picker_host_bit(5) == 0);
  CHECK(picker_host_bit(4) == 1 && picker_host_bit(6) == 1);

  /* The grid's rows as text: row 5 is the second status's date, its mark cleared. */
  CHECK(kq_ws_control_state("frm_st/st_sg", state, sizeof state) > 0);
  CHECK(contains(state, "cells 5: 65280 | 0 | date"));
  CHECK(contains(state, "cells 12: 16711680 | 1 | subc"));

  /* Between shows the dialog is a hidden top-level window that takes no input. */
  CHECK(kq_ws_list(NULL, state, sizeof state) > 0);
  CHECK(contains(state, "Tfrm_st \"frm_st\""));
  CHECK(kq_ws_click("frm_st/b_ok", KQ_WS_LEFT, KQ_WS_CENTRE, KQ_WS_CENTRE, 0) == KQ_WS_DISABLED);

  /* Clicks on column 0, the header and below the rows change no mark; OK writes them as
   * they were. */
  kq_ws_queue_begin();
  kq_ws_click("frm_st/st_sg", KQ_WS_LEFT, 10, ROW_Y(6), 0);
  kq_ws_click("frm_st/st_sg", KQ_WS_LEFT, MARK_X, ROW_Y(0), 0);
  kq_ws_click("frm_st/st_sg", KQ_WS_LEFT, MARK_X, ROW_Y(15), 0);
  kq_ws_click("frm_st/b_ok", KQ_WS_LEFT, KQ_WS_CENTRE, KQ_WS_CENTRE, 0);
  kq_ws_queue_end();
  CHECK(picker_host_show() == 1);
  CHECK(picker_host_bit(5) == 0);
  CHECK(picker_host_bit(6) == 1 && picker_host_bit(1) == 1 && picker_host_bit(12) == 1);

  /* A click with shift and the right button toggles too; the close box cancels it. */
  kq_ws_queue_begin();
  kq_ws_click("frm_st/st_sg", KQ_WS_RIGHT, MARK_X, ROW_Y(5), KQ_WS_SHIFT);
  kq_ws_close("frm_st");
  kq_ws_queue_end();
  CHECK(picker_host_show() == 2);
  CHECK(picker_host_bit(5) == 0);

  /* Nothing queued: the dialog ends as Cancel and the window system says so. */
  kq_ws_clear_notes();
  CHECK(picker_host_show() == 2);
  CHECK(kq_ws_notes(state, sizeof state) > 0);
  CHECK(contains(state, "frm_st: no queued input left; closed as Cancel\n"));

  /* The picture taken while the dialog was open: a PNG of the dialog's size, 230 x 400 (the
   * width and height stand big-endian in the header chunk). */
  {
    FILE* f = fopen(picture, "rb");
    unsigned char head[24] = {0};
    CHECK(f != NULL);
    if (f != NULL) {
      CHECK(fread(head, 1, sizeof head, f) == sizeof head);
      fclose(f);
    }
    CHECK(memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0);
    CHECK(head[16] == 0 && head[17] == 0 && head[18] == 0 && head[19] == 230);
    CHECK(head[20] == 0 && head[21] == 0 && head[22] == 1 && head[23] == 144);
  }

  picker_host_stop();
  if (failures == 0) printf("picker driven through the C interface: all checks hold\n");
  return failures == 0 ? 0 : 1;
}
