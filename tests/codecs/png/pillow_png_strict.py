# Opens each PNG file named with Pillow, with every warning an error, reads
# its pixels and its text chunks, and prints "ok" or what went wrong.
import sys
import warnings

from PIL import Image

warnings.simplefilter("error")
for path in sys.argv[1:]:
    try:
        with Image.open(path) as image:
            image.load()
            getattr(image, "text", None)
        print("ok")
    except Exception as error:  # noqa: BLE001: every fault is the answer
        print(f"{path}: {type(error).__name__}: {error}")
