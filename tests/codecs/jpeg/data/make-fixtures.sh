#!/bin/sh
# Makes the small JPEG files of the JPEG codec tests (run it in this
# folder; the files are committed, so the tests need none of these tools).
# Needs python3-pil, libjpeg-turbo-progs (jpegtran) and a C compiler with
# libjpeg62-turbo-dev.
#
# Colour files show four 16x16 quadrants: red, green, blue, yellow. Gray
# files show the levels 30, 100, 170, 240. CMYK files show the inks cyan,
# magenta, yellow and half black, which are cyan, magenta, yellow and gray
# (127) on screen.
set -eu
PYTHON=${PYTHON:-/usr/bin/python3}

"$PYTHON" - <<'PY'
from PIL import Image

def quadrants(mode, colours, size=(32, 32)):
    im = Image.new(mode, size)
    w, h = size
    for i, colour in enumerate(colours):
        x0, y0 = (i % 2) * (w // 2), (i // 2) * (h // 2)
        x1 = w if i % 2 else w // 2
        y1 = h if i // 2 else h // 2
        for y in range(y0, y1):
            for x in range(x0, x1):
                im.putpixel((x, y), colour)
    return im

rgb = quadrants("RGB", [(220, 40, 40), (40, 200, 60), (30, 60, 210), (230, 210, 50)])
rgb.save("baseline-420.jpg", quality=95, subsampling=2)
rgb.save("baseline-422.jpg", quality=95, subsampling=1)
rgb.save("baseline-444.jpg", quality=95, subsampling=0)
rgb.save("progressive.jpg", quality=95, subsampling=0, progressive=True)
rgb.save("source.ppm")
quadrants("RGB", [(220, 40, 40), (40, 200, 60), (30, 60, 210), (230, 210, 50)], (33, 17)).save(
    "odd-size.jpg", quality=95)
gray = quadrants("L", [30, 100, 170, 240])
gray.save("gray.jpg", quality=95)
gray.save("gray-progressive.jpg", quality=95, progressive=True)
quadrants("CMYK", [(255, 0, 0, 0), (0, 255, 0, 0), (0, 0, 255, 0), (0, 0, 0, 128)]).save(
    "cmyk-adobe.jpg", quality=95)
# A detailed picture (a Mandelbrot set), whose coded data a flipped bit
# throws off in each way the decoder notices; baseline and progressive here,
# with restart markers below.
detail = Image.effect_mandelbrot((64, 48), (-2, -1.2, 1, 1.2), 60).convert("RGB")
detail.save("detailed.jpg", quality=90)
detail.save("detailed-progressive.jpg", quality=90, progressive=True)
PY

jpegtran -arithmetic -outfile arithmetic.jpg baseline-444.jpg
jpegtran -restart 1 -outfile restart.jpg baseline-420.jpg
jpegtran -restart 1 -outfile detailed-restart.jpg detailed.jpg

# A progressive file with one scan per coefficient: 64 scans.
{ echo "0: 0 0 0 0;"; i=1; while [ $i -le 63 ]; do echo "0: $i $i 0 0;"; i=$((i + 1)); done; } > gray.scans
jpegtran -scans gray.scans -outfile gray-64-scans.jpg gray.jpg

# YCCK, CMYK without an Adobe marker and a valid file of 128 scans (more
# than the decoder accepts; jpegtran's scripts stop at 100) need libjpeg.
cat > /tmp/vorlane-cmyk-fixtures.c <<'C'
#include <stdio.h>
#include <jpeglib.h>

/* Inks as stored: Adobe files hold them inverted (255 = no ink). */
static void write_file(const char *path, J_COLOR_SPACE space, boolean adobe) {
  static const unsigned char inks[4][4] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 128}};
  struct jpeg_compress_struct cinfo;
  struct jpeg_error_mgr jerr;
  unsigned char row[32 * 4];
  FILE *out = fopen(path, "wb");
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = 32;
  cinfo.image_height = 32;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, space);
  cinfo.write_Adobe_marker = adobe;
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < 32) {
    int y = (int)cinfo.next_scanline, x, k;
    for (x = 0; x < 32; ++x) {
      const unsigned char *ink = inks[(y / 16) * 2 + x / 16];
      for (k = 0; k < 4; ++k) row[4 * x + k] = adobe ? (unsigned char)(255 - ink[k]) : ink[k];
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  fclose(out);
}

/* Gray, every coefficient in two successive-approximation scans. */
static void write_many_scans(const char *path) {
  static jpeg_scan_info scans[128];
  struct jpeg_compress_struct cinfo;
  struct jpeg_error_mgr jerr;
  unsigned char row[32];
  int n = 0, k;
  FILE *out = fopen(path, "wb");
  for (k = 0; k < 64; ++k) {
    scans[n].comps_in_scan = 1; scans[n].component_index[0] = 0;
    scans[n].Ss = k; scans[n].Se = k; scans[n].Ah = 0; scans[n].Al = 1; ++n;
  }
  for (k = 0; k < 64; ++k) {
    scans[n].comps_in_scan = 1; scans[n].component_index[0] = 0;
    scans[n].Ss = k; scans[n].Se = k; scans[n].Ah = 1; scans[n].Al = 0; ++n;
  }
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = 32;
  cinfo.image_height = 32;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  cinfo.scan_info = scans;
  cinfo.num_scans = n;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < 32) {
    int y = (int)cinfo.next_scanline, x;
    static const unsigned char levels[4] = {30, 100, 170, 240};
    for (x = 0; x < 32; ++x) row[x] = levels[(y / 16) * 2 + x / 16];
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  fclose(out);
}

int main(void) {
  write_file("ycck.jpg", JCS_YCCK, TRUE);
  write_file("cmyk-plain.jpg", JCS_CMYK, FALSE);
  write_many_scans("gray-128-scans.jpg");
  return 0;
}
C
cc -o /tmp/vorlane-cmyk-fixtures /tmp/vorlane-cmyk-fixtures.c -ljpeg
/tmp/vorlane-cmyk-fixtures
rm -f /tmp/vorlane-cmyk-fixtures /tmp/vorlane-cmyk-fixtures.c source.ppm gray.scans
