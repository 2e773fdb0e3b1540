"""Where and how the notifier asks its update server, for the publisher's
tools: the paths, the User-Agent, and what tells a check of the kit's own
apart from a user in the server's log. The program compiles the same values
in (update/UpdateServer.h, update/HttpFetch.cpp); a test holds the two, the
sample server and tools/publish/nginx-zelmo.conf to these."""

# The agent the notifier's InternetOpen names, as the server logs it.
AGENT = "ZelmoRezuvIrad"
MANIFEST_PATH = "/zelmo_codec/update/standard/upgrade.php"
COUNTER_PATH = "/count/insert.php"
COUNTER_QUERY = "pid=codec&kind=4"
COUNTER_TARGET = COUNTER_PATH + "?" + COUNTER_QUERY
# The notifier sends no Referer. tools/server-check sends this one, which
# nginx's combined log keeps, so its requests are never counted as users;
# nothing that decides the answer differs from the notifier's request.
CHECK_REFERER = "tools/server-check"
