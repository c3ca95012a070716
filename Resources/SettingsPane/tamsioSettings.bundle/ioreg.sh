#!/bin/sh
# Prints the battery controller's registry entry in the registry tool's layout. On the device the
# registry tool is the device command's "ioreg".
if [ -z "$TAMSIO_DEVICE_TOOL" ]; then
    echo "ioreg.sh: TAMSIO_DEVICE_TOOL is not set" >&2
    exit 1
fi
exec "$TAMSIO_DEVICE_TOOL" ioreg -r -c IOPMPowerSource
