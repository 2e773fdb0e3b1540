"""The time zone a test's Wine runs under, and the day it is there."""
import datetime
import re
import time
import zoneinfo

# A zone of our own at a whole number of hours from UTC, in POSIX form:
# "ZLM-5" is five hours east of Greenwich.
_FIXED = re.compile(r"^[A-Za-z]{3,}([+-]?)(\d{1,2})$")


def zone_near_noon(now=None):
    """A fixed zone in which it is now past noon and before one: a test that
    plants today's date meets no midnight before it reads it back."""
    hours_east = 12 - time.gmtime(now).tm_hour
    return "ZLM%+d" % -hours_east


def stamp(zone, offset_days=0):
    """Today's date in the zone, offset by whole days, as the notifier
    stores it."""
    moment = time.time() + offset_days * 86400
    fixed = _FIXED.match(zone)
    if fixed:
        west = int(fixed.group(2)) * (-1 if fixed.group(1) == "-" else 1)
        return time.strftime("%Y%m%d", time.gmtime(moment - west * 3600)).encode()
    return datetime.datetime.fromtimestamp(moment, zoneinfo.ZoneInfo(zone)).strftime("%Y%m%d").encode()
