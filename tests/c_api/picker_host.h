/* What the C test program asks of its host part: start, show the picker modally (its result),
 * read a visibility bit, stop. */
#ifndef PICKER_HOST_H
#define PICKER_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

void picker_host_start(void);
int picker_host_show(void);
int picker_host_bit(int r);
void picker_host_stop(void);

#ifdef __cplusplus
}
#endif

#endif
