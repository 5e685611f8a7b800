#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (tests/fuzz/corpus/<target>) from the test fixtures.

The machine readers take one selector byte (which file of the target's list) and the file's
text; the lists here follow tests/fuzz/fuzz_machine.cpp. Run again after changing either.
"""
import hashlib
import pathlib

root = pathlib.Path(__file__).resolve().parent.parent
fixtures = root / "tests" / "fixtures"
corpus = root / "tests" / "fuzz" / "corpus"
MAX_SEED = 64 * 1024

machine = {
    "cpu": ["proc/stat", "proc/loadavg", "sys/class/thermal/thermal_zone0/temp",
            "sys/class/thermal/thermal_zone0/type", "sys/class/thermal/thermal_zone0/trip_point_0_temp",
            "sys/class/thermal/thermal_zone0/trip_point_0_type", "sys/devices/system/cpu/online"],
    "memory": ["proc/meminfo", "proc/pressure/memory", "sys/block/zram0/mm_stat",
               "sys/block/zram0/disksize", "sys/devices/system/memory/block_size_bytes"],
    "disk": ["proc/self/mountinfo"],
    "network": ["proc/net/dev", "proc/net/route", "proc/net/ipv6_route", "sys/class/net/enp5s0/uevent",
                "sys/class/net/enp5s0/operstate", "sys/class/net/enp5s0/type",
                "sys/class/net/enp5s0/flags", "sys/class/net/wg0/uevent"],
    "processes": ["proc/2210/stat", "proc/2210/status", "proc/2210/io", "proc/stat", "proc/meminfo"],
    "battery": ["sys/class/power_supply/BAT0/uevent", "sys/class/power_supply/AC/online",
                "sys/class/power_supply/AC/type", "sys/class/power_supply/hidpp_battery_0/uevent",
                "sys/class/power_supply/ucsi-source-psy-USBC000:001/uevent",
                "sys/class/power_supply/ucsi-source-psy-USBC000:001/current_max"],
    "gpu": ["sys/class/drm/card0/device/gpu_busy_percent", "sys/class/drm/card0/device/uevent",
            "sys/class/drm/card0/uevent", "sys/class/drm/card0/device/power/runtime_status",
            "sys/class/drm/card0/device/power/control", "sys/class/drm/version",
            "sys/class/drm/card0-DP-1/status"],
    "device": ["proc/cpuinfo", "sys/devices/system/cpu/online", "sys/devices/cpu_core/cpus",
               "sys/devices/cpu_atom/cpus", "sys/devices/system/cpu/cpu0/topology/core_cpus_list",
               "usr/lib/os-release", "usr/share/misc/pci.ids", "sys/class/dmi/id/product_name",
               "sys/bus/pci/devices/0000:0b:00.0/vendor", "sys/bus/pci/devices/0000:0b:00.0/device",
               "proc/sys/kernel/arch"],
    "usb": ["sys/bus/usb/devices/1-2.1/bMaxPower", "sys/bus/usb/devices/1-2.1/product",
            "sys/bus/usb/devices/1-2.1/manufacturer", "sys/bus/usb/devices/1-2.1/removable",
            "sys/bus/usb/devices/1-2.1/port/connect_type", "sys/bus/usb/devices/3-1/busnum"],
}
# Extra fixture paths whose text suits a file of the list.
aliases = {"etc/os-release": "usr/lib/os-release", "usr/share/hwdata/pci.ids": "usr/share/misc/pci.ids"}


def put(target, data):
    data = data[:MAX_SEED]
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


def texts_of(rel):
    for tree in sorted(fixtures.iterdir()):
        for sub in [tree] + sorted(p for p in tree.iterdir() if p.is_dir() and p.name not in ("proc", "sys", "etc", "usr")):
            for candidate in [rel] + [a for a, b in aliases.items() if b == rel]:
                f = sub / candidate
                if f.is_file():
                    yield f.read_bytes()


for reader, files in machine.items():
    for i, rel in enumerate(files):
        for text in texts_of(rel):
            put("fuzz_machine_" + reader, bytes([i]) + text)
        if rel.endswith("cpus"):
            put("fuzz_machine_" + reader, bytes([i]) + b"0-7\n")

texts = {0: "proc/2210/stat", 1: "proc/2210/status", 2: "proc/net/dev", 4: "proc/self/mountinfo",
         9: "proc/meminfo"}
for selector, rel in texts.items():
    for text in texts_of(rel):
        put("fuzz_texts", bytes([selector]) + text)
for text in texts_of("proc/net/route"):
    put("fuzz_texts", bytes([3]) + text + b"\0" + next(texts_of("proc/net/ipv6_route"), b""))
for text in [b"0-3,8,10-11\n", b"0-15\n", b"\\040weird\\134name", b"500mA", b"3-1.2", b"42"]:
    for selector in (5, 6, 7, 8, 10):
        put("fuzz_texts", bytes([selector]) + text)

for text in [b"[General]\ndeviceID=3F2A\nvelnor.theme=dark\nlist=a, b\n",
             b"[General]\ntext=\"quote \\\" comma , semi ; end\"\ndata=@ByteArray(\\0\\x1\\xff)\n",
             b"a=1\n\"\nb=2\n", b"[General\na=1\n", b"a=1\nlong=first \\\nsecond \\",
             b"S\x03\0\0\0\0\0\0\0abc", b"B\x02\0\0\0\0\0\0\0\0\xff", b"sold text", b"bdata"]:
    put("fuzz_settings", text)

put("fuzz_layout", b'{\n    "hiddenZones": "battery",\n    "tileSizes": "A0000001:full,memory:half",\n'
    b'    "tileVariants": "A0000001:ring",\n    "version": 1,\n'
    b'    "zoneOrder": "A0000001:cpu,B0000002:memory,gpu,disk"\n}\n')
put("fuzz_layout", b'{"version":1,"zoneOrder":"","hiddenZones":"","tileSizes":"","tileVariants":""}')

put("fuzz_history", b'[{"date":786000000.5,"cpu":0.25,"memory":0.5,"downloadBPS":1200,"uploadBPS":300,'
    b'"id":"3F2A6C1E-1B2C-4D5E-8F90-A1B2C3D4E5F6","userActiveSeconds":null}]')
put("fuzz_history", b'[{"date":786000000,"cpu":1,"memory":0,"downloadBPS":0,"uploadBPS":0,'
    b'"userActiveSeconds":12.5,"other":{"x":[1,"y",null]}}]')
put("fuzz_history", b"[]")

put("fuzz_theme", b'[{"id":"custom-1-0","name":"One","anchorHex":"#30B0C7"},'
    b'{"id":"custom-3-2","name":"Three","anchorHex":"#FF0000"}]')
put("fuzz_theme", b"#30B0C7")
put("fuzz_theme", b"#fff")

put("fuzz_syncthing", b'<configuration version="35"><folder id="velnor" label="Velnor" '
    b'path="~/Velnor" type="sendreceive"><device id="AAAAAAA"></device></folder>'
    b'<gui enabled="true" tls="false"><address>127.0.0.1:8384</address>'
    b'<apikey>k3y</apikey></gui></configuration>')
put("fuzz_syncthing", b"unix:///run/user/1000/syncthing.sock")

put("fuzz_sync_folder", b'{"entries":{"velnor.theme":{"t":1765000000000,"v":"dark"},'
    b'"gone":{"t":1765000000001,"removed":true},"n":{"t":5,"v":[1,{"a":null}]}}}')
