#!/usr/bin/env python3
"""The local level service: HTTPS on loopback, for the game's tests and a local install.

    level_service.py make-test-ca FOLDER
        Makes a test CA and a server certificate signed by it for the names levels.test,
        static.test and localhost (ca.pem, server.pem, server.key), and a second, unrelated CA
        (other-ca.pem), with the openssl command. Made afresh for each test run, valid for two days;
        never committed.

    level_service.py seed FOLDER [--data FOLDER] [--port N]
        Fills the folder with a community a fresh install can browse: a CA (ca/; its certificates
        last a year, and seeding again renews them when fewer than 30 days are left), levels.db
        with users, levels of every game mode (the sample levels of the game's built data folder,
        build/data by default, with its online pictures), ratings (some levels unrated) and plays,
        the static files (feed pictures, the four news files with their pictures, and the online
        level list whose last level of each mode is featured on the main menu), and a
        services.ini that points the game at the service on the port (8443 by default). Seeding
        again starts the database afresh.

    level_service.py serve --folder FOLDER [options below]
    level_service.py serve --cert PEM --key KEY --log FILE [--ready-file FILE]
                           [--port N] [--static-host NAME --static-dir FOLDER]
                           [--test-hooks --hold-dir FOLDER] [--db FILE] [--timeout SECONDS]
                           [--deadline SECONDS] [--log-limit BYTES]
        Serves HTTPS on 127.0.0.1 at the port given, or at one the kernel chooses (0, the
        default), and writes the port into the ready file once it listens. With --folder, a seeded
        folder gives the certificate, the database, the static folder (on static.test), the port
        and the log (requests.jsonl) unless named otherwise. Requests whose Host is
        the static host get files of the static folder. A body longer than 1 MiB, the longest reply
        the game takes in, is refused (413) unread, and header lines past 16 KiB are refused (431)
        as they arrive; a connection that stays idle for the timeout (30 seconds by default, 10 at
        most in the TLS handshake) is closed, and so is one whose request has not arrived whole by
        the deadline (60 seconds by default). A fixed pool of 32 threads serves the connections; one
        that has sent nothing waits without a thread, and a flood past what waits is closed. Every
        request is logged to the log file as JSON lines: a "begin" line once its body has been read
        and an "end" line once it has been answered, with the method, path, query, headers (without
        secrets; these four cut to 256 characters), body length and SHA-256, and the number of
        requests being served at that moment. A log that would grow past its limit (16 MiB by
        default) is moved aside to <log>.1 in place of the one before. Stop it with SIGTERM.

With --test-hooks, paths for the transport's tests answer:
    /hook/bytes?size=N[&status=S]     N bytes (byte i is i % 251) with status S (200)
    /hook/hold?name=X[&size=N]        N bytes once the file X exists in the hold folder
    /hook/drop?size=N                 promises N bytes, sends half of them and closes
    /hook/redirect?to=URL             302 to the URL
    /hook/trickle?size=N              promises N bytes and sends two a second until they are sent
                                      or the client goes
    POST /hook/override?path=P[&count=N][&status=S][&cut=1][&skip=K][&prefix=1]
                                      the next N (1) requests of the path P, on any host, are
                                      answered with status S (200) and this request's body in place
                                      of the service's answer, or with cut=1 their connection is
                                      closed without an answer; overrides of one path answer in the
                                      order they were given; with skip=K the first K requests of
                                      the path are served as usual before it answers; with prefix=1
                                      it takes every path that begins with P
Any other query parameter (an id that keeps requests apart in the log) is ignored.

The level service's API, on every host but the static one (JSON bodies; errors are non-2xx
statuses, which the game's client reports as failed requests):
    GET  /                            "ok": the game's connection probe
    POST /api/levels                  publish ({"UserID", "LevelName", "GameMode", "AuthorName",
                                      "Meta"}, with "ShortID" and "IsUpdate" first for an update): the
                                      new level with signed upload URLs in SignedUrl and ThumbnailUrl;
                                      {"LevelID"} alone finalizes it and answers the level
    GET  /api/levels?levelID=&shortID=  a finalized level (by id, else by short id) with signed
                                      download URLs; a lookup counts no play, a download of the
                                      level's file does
    GET  /api/feeds?gameMode=N        the fixed feeds with their counts of levels of that mode, then
                                      the player's last played and favourites feeds (count 0: the
                                      game knows their levels and names them in LevelIDs)
    POST /api/feedcontent             the levels of a feed ({"Filter", "Amount", "StartID", "UserID",
                                      ["FbFriends"], ["GcFriends"], ["LevelIDs"]}), at most 100
    GET  /api/feedcontent?keyword=K   the newest 100 levels whose name or author holds K
    GET  /api/user?userName=N         {"Available": whether the name keeps the rules and no user has
                                      it in any case}
    POST /api/user                    registration: {"Status": 0, "UserID", "UserSecret", "UserName", ...};
                                      a client address registers at most 10 users an hour (429)
    PUT  /api/user                    rename ({"UserID", "UsernameSuggestion"}): {"UserName"}, empty
                                      when another user has the name in any case
    POST /api/rating, PUT /api/rating a rating of a level (numbers from 0 to 1) by the user the
                                      request names (once registering gave him a name), else by its
                                      client address; it replaces that rater's earlier one; an
                                      author does not rate his own level (403)
    POST /api/report                  a report of a level: one of the game's reasons and at most 512
                                      characters of details, one per client address and level (429)
Names keep the game's rules: a level name or nickname has 3 to 16 characters, and a level name is
no new level's default name ("MY LEVEL ...") nor a duplicate's ("(COPY)"); the author of a level is
the name of the user who publishes it. No name holds a control or format character; a nickname's
letters are of one script, and nicknames are compared after compatibility normalisation and case
folding. A publish's Meta is a few short texts, as the game sends it; a user keeps at most 3
levels that are not finalized, a new publish dropping the oldest with its files. Feed content
names at most 100 levels in LevelIDs. A level nobody rated answers -1 (unrated) as its ratings.
The static host serves the files of the static folder (the online level list, the news), and under
/signed/ the uploaded level files and thumbnails: a PUT or GET there needs the query "expires" and
"sig", an HMAC-SHA256 over the method, the path and the expiry with a key made for each run.
Publish, finalize, rename and feed content naming a user need "Authorization: Bearer <secret>" with
the secret that the user's registration returned (401 otherwise; a rating that sends a secret needs a
user's too); only a hash of it is stored, and
the log leaves the header out. Levels, users, files, ratings and reports live in SQLite (--db, in
memory by default).

With --test-hooks, also:
    /hook/signature-lifetime?seconds=N  signed URLs made from now on expire N seconds after they
                                      are made (600 by default; negative: already expired)
    /hook/stored?levelID=X            what is stored of the level, its ratings and its reports
"""
import argparse
import hashlib
import hmac
import http.client
import http.server
import json
import math
import os
import queue
import secrets
import selectors
import socket
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata
import urllib.parse

SECRET_HEADERS = {"authorization", "proxy-authorization", "cookie", "set-cookie"}

# The longest request body taken, the longest reply the game takes in (httpReplyLimit in
# platform/HttpTransport.h, under the game's HTTP client): a longer level file or thumbnail could
# never be downloaded again. A longer body is refused from its Content-Length, before it is read.
BODY_LIMIT = 1048576
# The bytes of a request's header lines: the game sends a handful of short headers. More are refused
# (431) as they arrive, before they are kept.
HEAD_LIMIT = 16384
# The log keeps header values, paths and queries cut to this many characters, and is moved aside to
# <log>.1 (in place of the one before) once it would grow past its limit.
LOG_TEXT_LIMIT = 256
LOG_LIMIT = 16 << 20
# Connections are served by a fixed pool of threads. A connection waits unserved (without a thread)
# until its first bytes arrive, for at most the handshake's time, and then for a free thread among a
# bounded number of others; past either bound it is closed. The handshake has a time of its own.
WORKERS = 32
WAITING_LIMIT = 128
SILENT_LIMIT = 512
HANDSHAKE_TIMEOUT = 10.0


# A test run's certificates last two days; a seeded install's a year, renewed by seeding again once
# fewer than 30 days are left.
TEST_CERTIFICATE_DAYS = 2
SEEDED_CERTIFICATE_DAYS = 365
RENEWAL_DAYS = 30


def make_test_ca(folder, days=TEST_CERTIFICATE_DAYS):
    os.makedirs(folder, exist_ok=True)

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    def make_ca(name, common_name):
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", os.path.join(folder, name + ".key"), "-out", os.path.join(folder, name + ".pem"),
                "-days", str(days), "-subj", "/CN=" + common_name,
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    make_ca("ca", "Quillow test CA")
    make_ca("other-ca", "Another test CA")
    extensions = os.path.join(folder, "server.ext")
    with open(extensions, "w") as out:
        out.write("subjectAltName=DNS:levels.test,DNS:static.test,DNS:localhost\n"
                  "basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=serverAuth\n")
    csr = os.path.join(folder, "server.csr")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", os.path.join(folder, "server.key"), "-out", csr, "-subj", "/CN=levels.test")
    openssl("x509", "-req", "-in", csr, "-CA", os.path.join(folder, "ca.pem"),
            "-CAkey", os.path.join(folder, "ca.key"), "-CAcreateserial",
            "-out", os.path.join(folder, "server.pem"), "-days", str(days), "-extfile", extensions)


def certificates_last(folder, days):
    """Whether the folder's CA and server certificate are there and valid for the days to come."""
    for name in ("ca.pem", "server.pem", "server.key"):
        if not os.path.exists(os.path.join(folder, name)):
            return False
    return all(subprocess.run(["openssl", "x509", "-checkend", str(days * 86400), "-noout", "-in",
                               os.path.join(folder, name)], capture_output=True).returncode == 0
               for name in ("ca.pem", "server.pem"))


def pattern(size):
    block = bytes(i % 251 for i in range(251))
    return (block * (size // 251 + 1))[:size]


def cut(text):
    """The text as the log keeps it: at most LOG_TEXT_LIMIT characters, a cut one marked."""
    return text if len(text) <= LOG_TEXT_LIMIT else text[:LOG_TEXT_LIMIT] + "..."


class Log:
    def __init__(self, path, limit=LOG_LIMIT):
        self.path = path
        self.limit = limit
        self.file = open(path, "a", encoding="utf-8")
        self.size = os.path.getsize(path)
        self.lock = threading.Lock()
        self.sequence = 0
        self.active = 0

    def write(self, event, record, change):
        with self.lock:
            self.active += change
            self.sequence += 1
            line = dict(record, event=event, seq=self.sequence, active=self.active)
            text = json.dumps(line, sort_keys=True, allow_nan=False) + "\n"
            size = len(text.encode("utf-8"))
            if self.size and self.size + size > self.limit:
                self.file.close()
                os.replace(self.path, self.path + ".1")
                self.file = open(self.path, "a", encoding="utf-8")
                self.size = 0
            self.file.write(text)
            self.file.flush()
            self.size += size


class HeadReader:
    """A connection's reader while a request's header lines are read: once they pass HEAD_LIMIT
    bytes, the line is refused as too long (which answers 431)."""

    def __init__(self, reader, budget):
        self.reader = reader
        self.budget = budget

    def readline(self, size=-1):
        if self.budget < 0:
            raise http.client.LineTooLong("header lines")
        line = self.reader.readline(self.budget + 1 if size < 0 else min(size, self.budget + 1))
        self.budget -= len(line)
        if self.budget < 0:
            raise http.client.LineTooLong("header lines")
        return line

    def __getattr__(self, name):
        return getattr(self.reader, name)


def cut_off(connection):
    """Ends the connection under whatever thread waits on it (that thread then closes it)."""
    try:
        socket.socket.shutdown(connection, socket.SHUT_RDWR)
    except OSError:
        pass  # already closed


class Deadlines:
    """One thread that cuts off each connection still registered when its deadline passes."""

    def __init__(self):
        self.condition = threading.Condition()
        self.entries = {}  # connection: when it is cut off (monotonic seconds)
        threading.Thread(target=self.run, daemon=True).start()

    def add(self, connection, seconds):
        with self.condition:
            self.entries[connection] = time.monotonic() + seconds
            self.condition.notify()

    def cancel(self, connection):
        with self.condition:
            self.entries.pop(connection, None)

    def run(self):
        with self.condition:
            while True:
                now = time.monotonic()
                for connection, until in list(self.entries.items()):
                    if until <= now:
                        del self.entries[connection]
                        cut_off(connection)
                self.condition.wait(min(self.entries.values(), default=now + 60.0) - now)


class Overrides:
    """Answers given by the tests in place of the service's own, for the next requests of a path."""

    def __init__(self):
        self.lock = threading.Lock()
        # [path, requests left, status, body, cut, requests to let through, prefix], in the order given
        self.waiting = []

    def add(self, path, count, status, body, cut, skip=0, prefix=False):
        with self.lock:
            self.waiting.append([path, count, status, body, cut, skip, prefix])

    def take(self, path):
        """The status, body and cut flag of the first override of the path, spending one of its
        requests, or None (also for a request it lets through)."""
        with self.lock:
            for entry in self.waiting:
                if entry[0] == path or (entry[6] and path.startswith(entry[0])):
                    if entry[5] > 0:
                        entry[5] -= 1
                        return None
                    entry[1] -= 1
                    if entry[1] <= 0:
                        self.waiting.remove(entry)
                    return entry[2], entry[3], entry[4]
        return None


class Signer:
    """Signs a method, a path and an expiry with a key of its own (one per run)."""

    def __init__(self, key=None):
        self.key = key or secrets.token_bytes(32)

    def signature(self, method, path, expires):
        message = f"{method}\n{path}\n{expires}".encode("utf-8")
        return hmac.new(self.key, message, hashlib.sha256).hexdigest()

    def query(self, method, path, expires):
        return urllib.parse.urlencode({"expires": str(expires), "sig": self.signature(method, path, expires)})

    def check(self, method, path, query, now):
        """Whether the query (parsed, lists of values) holds a signature of the method and the path
        that has not expired at now."""
        try:
            expires = int(query.get("expires", [""])[0])
        except ValueError:
            return False
        given = query.get("sig", [""])[0]
        return now <= expires and hmac.compare_digest(given, self.signature(method, path, expires))


UNAUTHORIZED = (401, b'{"Status":1}')

FEEDS = [("Newest", "newest"), ("Top rated", "top"), ("Most played", "played")]
# Feeds of the player's last played and favourite levels, whose content the game names by short id.
PLAYER_FEEDS = [("Last played", "lastplayed"), ("Favourites", "favourite")]
FILTER_MODES = {"sp": 0, "mp": 1, "coop": 2}  # a feed filter's mode suffix and the game mode it keeps

SCHEMA = """
create table if not exists users (user_id text primary key, name text not null, secret_hash text not null);
create table if not exists levels (
    level_id text primary key, short_id text not null, user_id text not null, name text not null,
    game_mode integer not null, author text not null, meta text not null, timestamp text not null,
    finalized integer not null default 0, played integer not null default 0);
create table if not exists files (path text primary key, bytes blob not null);
create table if not exists ratings (level_id text not null, user_id text not null, fun real not null,
    difficulty real not null, primary key (level_id, user_id));
create table if not exists reports (level_id text not null, client text not null, reason text not null,
    details text not null);
"""


def text_of(value):
    return value if isinstance(value, str) else None


# The game's rules for names: a level name or a nickname has 3 to 16 characters; a level name is not
# a new level's default name ("MY LEVEL ...") nor a duplicate's ("(COPY)").
NAME_LENGTHS = (3, 16)


# Scripts whose letters one name may mix: Chinese, Japanese and Korean writing combine them.
EAST_ASIAN_SCRIPTS = {"CJK", "HIRAGANA", "KATAKANA", "KATAKANA-HIRAGANA", "HANGUL", "BOPOMOFO", "IDEOGRAPHIC"}


def name_key(text):
    """What names are compared by: the text after compatibility normalisation and case folding, so
    that "ALICE", "alice" and "ａｌｉｃｅ" are one name."""
    return unicodedata.normalize("NFKC", unicodedata.normalize("NFKC", text).casefold())


def script_of(character):
    """The script of a letter (the first word of its Unicode name, the East Asian ones as one), or
    None for anything else: digits, spaces, punctuation and marks go with any script."""
    if not unicodedata.category(character).startswith("L"):
        return None
    word = unicodedata.name(character, "?").split(" ")[0]
    return "EAST ASIAN" if word in EAST_ASIAN_SCRIPTS else word


def name_text_of(value):
    """The name when it has the game's length and only characters that show as themselves: no
    control or format character (NUL, a line break, a direction mark, a zero-width space), nothing
    unassigned or private, no line or paragraph separator. Else None."""
    text = text_of(value)
    if text is None or not NAME_LENGTHS[0] <= len(text) <= NAME_LENGTHS[1]:
        return None
    if any(unicodedata.category(character)[0] == "C" or unicodedata.category(character) in ("Zl", "Zp")
           for character in text):
        return None
    return text


def nickname_of(value):
    """The nickname, when it keeps the game's rules and its letters are of one script (a Cyrillic
    "а" among Latin letters passes for another user's name), else None."""
    text = name_text_of(value)
    if text is None or len({script_of(character) for character in name_key(text)} - {None}) > 1:
        return None
    return text


def level_name_of(value):
    text = name_text_of(value)
    if text is None or text.startswith("MY LEVEL") or "(COPY)" in text:
        return None
    return text


# What the game's report popup sends: one of its reasons, and a short line of device and frame-rate
# figures. Each client files one report of a level; the game takes a refusal as sent.
REPORT_REASONS = {"IMPOSSIBLE", "PERFORMANCE", "OFFENSIVE", "UNKNOWN"}
REPORT_DETAILS_LIMIT = 512
# The most levels a list reply holds: the game's list bound, past which it refuses the reply. The
# game names at most 30 levels of its own lists in a request's LevelIDs; an id is a level id or the
# five characters of a short id the game keeps.
LIST_LIMIT = 100
LEVEL_ID_LIMIT = 64
# A level's Meta as the game sends it: some twenty counts of the level's contents, each a short text.
META_MEMBERS = 32
META_TEXT_LIMIT = 64
# The levels a user keeps that are not finalized (published and not finished, or replaced by an
# update): a new publish drops the oldest past this number, with its files.
UNFINISHED_LIMIT = 3
# Registrations taken from one client address in an hour: each is a rater once it has a name.
REGISTRATIONS_PER_HOUR = 10
UNRATED = -1.0


def integer_of(value, low, high):
    """A whole number (or its text) from low to high, else None."""
    try:
        number = int(value)
    except (TypeError, ValueError, OverflowError):
        return None
    return number if low <= number <= high else None


INT32 = (-(1 << 31), (1 << 31) - 1)  # a game mode as the game's records hold it


def rating_of(value):
    """A rating, a JSON number (or its text) from 0 to 1, the range of the game's rating sliders,
    else None: true and false are no numbers."""
    if isinstance(value, bool):
        return None
    try:
        number = float(value)
    except (TypeError, ValueError, OverflowError):
        return None
    return number if 0.0 <= number <= 1.0 else None  # NaN compares false


def finite(text):
    number = float(text)
    if not math.isfinite(number):
        raise ValueError(f"{text} is not a finite number")
    return number


def refuse_constant(name):
    raise ValueError(f"{name} is not a number of JSON")


def request_json(body):
    """The request's JSON; ValueError for bytes the game could not have sent: not UTF-8, not JSON,
    NaN or an infinity (which would reach every list holding the level), nesting past the parser's
    depth, or text that is no Unicode (a lone surrogate escape, which SQLite refuses)."""
    try:
        request = json.loads(body.decode("utf-8"), parse_constant=refuse_constant, parse_float=finite)
        json.dumps(request, ensure_ascii=False).encode("utf-8")  # a lone surrogate fails here
    except RecursionError as error:
        raise ValueError("nested too deeply") from error
    return request


def meta_of(value):
    """Whether the value is a Meta the game could send: an object of a few short texts."""
    return isinstance(value, dict) and len(value) <= META_MEMBERS and all(
        len(key) <= META_TEXT_LIMIT and isinstance(text, str) and len(text) <= META_TEXT_LIMIT
        for key, text in value.items())


def json_bytes(value):
    return json.dumps(value, allow_nan=False).encode("utf-8")


class LevelService:
    """The level service's state and answers, apart from the wire: each answer is a status and the
    reply's bytes."""

    def __init__(self, database=":memory:", static_host="static.test", clock=time.time,
                 registrations_per_hour=REGISTRATIONS_PER_HOUR):
        self.db = LevelService.connect(database)
        self.lock = threading.Lock()
        self.signer = Signer()
        self.static_host = static_host
        self.clock = clock
        self.signature_lifetime = 600
        self.registrations_per_hour = registrations_per_hour
        self.registrations = {}  # client address: the times of its registrations in the last hour

    @staticmethod
    def connect(database):
        """The database with the service's tables and its case-blind comparison of names."""
        db = sqlite3.connect(database, check_same_thread=False)
        db.create_function("folded", 1, lambda text: name_key(text) if isinstance(text, str) else text,
                           deterministic=True)
        db.executescript(SCHEMA)
        for table, column in (("ratings", "user_id"), ("reports", "client")):
            if column not in [row[1] for row in db.execute(f"pragma table_info({table})")]:
                db.close()
                raise SystemExit(f"{database} was made by an older level service: seed a new folder or name "
                                 "another --db")
        return db

    def signed_url(self, method, path):
        expires = int(self.clock()) + self.signature_lifetime
        return f"https://{self.static_host}{path}?{self.signer.query(method, path, expires)}"

    def level_object(self, row, upload):
        level_id, short_id, name, game_mode, author, timestamp, played = row
        method = "PUT" if upload else "GET"
        # A level nobody rated is unrated (-1), which the game shows as such, not as the lowest rating.
        fun, difficulty = self.db.execute(
            "select coalesce(avg(fun), ?), coalesce(avg(difficulty), ?) from ratings where level_id = ?",
            (UNRATED, UNRATED, level_id)).fetchone()
        return {
            "LevelID": level_id, "ShortID": short_id, "LevelName": name, "GameMode": game_mode,
            "AuthorName": author, "Timestamp": timestamp, "PlayedCount": played, "FbUserID": "",
            "FunFactor": fun, "DifficultyFactor": difficulty,
            "SignedUrl": self.signed_url(method, f"/signed/{level_id}.dat"),
            "ThumbnailUrl": self.signed_url(method, f"/signed/{level_id}.jpg"),
        }

    LEVEL_COLUMNS = "level_id, short_id, name, game_mode, author, timestamp, played"

    def find_level(self, clause, values):
        return self.db.execute(f"select {self.LEVEL_COLUMNS} from levels where {clause}", values).fetchone()

    @staticmethod
    def secret_hash(secret):
        return hashlib.sha256(secret.encode("utf-8")).hexdigest()

    def acts_for(self, user_id, authorization):
        """Whether the Authorization header holds the secret of that user."""
        if not isinstance(user_id, str) or not authorization or not authorization.startswith("Bearer "):
            return False
        row = self.db.execute("select secret_hash from users where user_id = ?", (user_id,)).fetchone()
        given = LevelService.secret_hash(authorization[len("Bearer "):])
        return row is not None and hmac.compare_digest(row[0], given)

    def user_of(self, authorization):
        """The user whose secret the Authorization header holds, once registering has given him a
        name, or None: a registration alone makes no rater."""
        if not authorization or not authorization.startswith("Bearer "):
            return None
        given = LevelService.secret_hash(authorization[len("Bearer "):])
        row = self.db.execute("select user_id from users where secret_hash = ? and name != ''", (given,)).fetchone()
        return row[0] if row else None

    def name_taken(self, name, user_id=""):
        """Whether another user than user_id holds the name, in any case or form."""
        return self.db.execute("select 1 from users where folded(name) = ? and user_id != ?",
                               (name_key(name), user_id)).fetchone() is not None

    def may_register(self, client):
        """Whether the client address may register another user now, counting it when it may."""
        now = self.clock()
        times = [stamp for stamp in self.registrations.get(client, []) if now - stamp < 3600]
        if len(times) >= self.registrations_per_hour:
            self.registrations[client] = times
            return False
        self.registrations[client] = times + [now]
        # Addresses whose hour has passed are forgotten.
        for address in [address for address, stamps in self.registrations.items() if now - stamps[-1] >= 3600]:
            del self.registrations[address]
        return True

    def api(self, method, path, query, body, authorization=None, client=""):
        """The answer to a request; client names where it comes from (its address), which limits
        its reports and registrations. Only the database's work holds the service's lock: the
        request's parse and the reply's bytes are made outside it."""
        if path == "/" and method == "GET":
            return 200, b"ok"
        try:
            request = request_json(body) if body else None
        except ValueError:
            return 400, b'{"Status":1}'
        if method in ("POST", "PUT") and path.startswith("/api/") and not isinstance(request, dict):
            return 400, b'{"Status":1}'
        with self.lock:
            answer = self.route(method, path, query, request, authorization, client)
            self.db.commit()
        if answer is None:
            return 404, b'{"Status":1}'
        if isinstance(answer, tuple):
            return answer
        return 200, json_bytes(answer)

    NEWEST = "rowid desc"  # the order of publishing

    def route(self, method, path, query, request, authorization, client):
        def one(name):
            return query.get(name, [""])[0]

        if path == "/api/levels":
            if method == "GET":
                # A lookup; the play is counted when the level's file is downloaded.
                row = None
                if one("levelID"):
                    row = self.find_level("finalized = 1 and level_id = ?", (one("levelID"),))
                elif one("shortID"):
                    row = self.find_level("finalized = 1 and short_id = ?", (one("shortID"),))
                if row is None:
                    return None
                return self.level_object(row, upload=False)
            if method == "POST":
                if set(request) == {"LevelID"}:
                    return self.finalize(request, authorization)
                return self.publish(request, authorization)
        if path == "/api/feeds" and method == "GET":
            mode = integer_of(one("gameMode"), *INT32)
            if mode is None:
                return 400, b'{"Status":1}'
            count = self.db.execute("select count(*) from levels where finalized = 1 and game_mode = ?",
                                    (mode,)).fetchone()[0]
            suffix = {mode: name for name, mode in FILTER_MODES.items()}.get(mode)
            feeds = [{"Name": name, "FilterName": f"{key}_{suffix}" if suffix else key, "CountOfLevels": count,
                      "ThumbnailUrl": f"https://{self.static_host}/feeds/{key}.jpg"} for name, key in FEEDS]
            # The player's own lists: the game keeps which levels they are and shows them when it has some.
            feeds += [{"Name": name, "FilterName": f"{key}_{suffix}" if suffix else key, "CountOfLevels": 0,
                       "ThumbnailUrl": ""} for name, key in PLAYER_FEEDS]
            return feeds
        if path == "/api/feedcontent":
            if method == "GET":
                keyword = one("keyword").lower()
                rows = self.db.execute(f"select {self.LEVEL_COLUMNS} from levels where finalized = 1 "
                                       f"order by {self.NEWEST}").fetchall()
                found = [row for row in rows if keyword in row[2].lower() or keyword in row[4].lower()]
                return [self.level_object(row, False) for row in found[:LIST_LIMIT]]
            if method == "POST":
                user_id = request.get("UserID")
                if user_id and not self.acts_for(user_id, authorization):
                    return UNAUTHORIZED
                return self.feed_content(request)
        if path == "/api/user":
            if method == "GET":
                name = nickname_of(one("userName"))
                return {"Available": name is not None and not self.name_taken(name)}
            if method == "POST":
                if not self.may_register(client):
                    return 429, b'{"Status":1}'
                user_id = secrets.token_hex(8)
                secret = secrets.token_urlsafe(24)
                self.db.execute("insert into users values (?, '', ?)", (user_id, LevelService.secret_hash(secret)))
                return {"Status": 0, "UserID": user_id, "UserSecret": secret, "UserName": "",
                        "FbID": text_of(request.get("FbID")) or "",
                        "DevID": text_of(request.get("DevID")) or "", "ProgressUrl": ""}
            if method == "PUT":
                user_id = text_of(request.get("UserID"))
                if not self.acts_for(user_id, authorization):
                    return UNAUTHORIZED
                name = nickname_of(request.get("UsernameSuggestion"))
                if name is None:
                    return 400, b'{"Status":1}'
                if self.name_taken(name, user_id):
                    return {"UserName": ""}  # taken: no name
                self.db.execute("update users set name = ? where user_id = ?", (name, user_id))
                # The user's levels show the name they go by.
                self.db.execute("update levels set author = ? where user_id = ?", (name, user_id))
                return {"UserName": name}
        if path == "/api/rating" and method in ("POST", "PUT"):
            # The rater: the registered user when the request names one, else the client's address
            # (a player who never published has no account, and the game's rating names none).
            # Either way the rater keeps one rating per level, which a later one replaces.
            user_id = self.user_of(authorization) if authorization else "client:" + client
            if user_id is None:
                return UNAUTHORIZED
            level_id = text_of(request.get("LevelID"))
            fun = rating_of(request.get("FunFactor"))
            difficulty = rating_of(request.get("DifficultyFactor"))
            if fun is None or difficulty is None:
                return 400, b'{"Status":1}'
            level = self.db.execute("select user_id from levels where finalized = 1 and level_id = ?",
                                    (level_id,)).fetchone()
            if level is None:
                return None
            if level[0] == user_id:
                return 403, b'{"Status":1}'  # an author does not rate his own level
            # One rating per user and level: a later one replaces it.
            self.db.execute("insert or replace into ratings values (?, ?, ?, ?)", (level_id, user_id, fun, difficulty))
            return {"Status": 0}
        if path == "/api/report" and method == "POST":
            level_id, reason, details = (text_of(request.get(name)) for name in ("LevelID", "Reason", "Details"))
            if reason not in REPORT_REASONS or details is None or len(details) > REPORT_DETAILS_LIMIT:
                return 400, b'{"Status":1}'
            if not self.find_level("finalized = 1 and level_id = ?", (level_id,)):
                return None
            if self.db.execute("select 1 from reports where level_id = ? and client = ?",
                               (level_id, client)).fetchone():
                return 429, b'{"Status":1}'
            self.db.execute("insert into reports values (?, ?, ?, ?)", (level_id, client, reason, details))
            return {"Status": 0}
        return None

    SHORT_ID_LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"

    def new_short_id(self):
        # The game keeps five characters of a short id in its community progress, so an id is five
        # characters long and unique among the levels.
        while True:
            short_id = "".join(secrets.choice(self.SHORT_ID_LETTERS) for _ in range(5))
            if self.db.execute("select 1 from levels where short_id = ?", (short_id,)).fetchone() is None:
                return short_id

    def publish(self, request, authorization):
        user_id = text_of(request.get("UserID"))
        if not self.acts_for(user_id, authorization):
            return UNAUTHORIZED
        name = level_name_of(request.get("LevelName"))
        meta = request.get("Meta")
        mode = integer_of(request.get("GameMode"), *INT32)
        if None in (name, mode) or not meta_of(meta):
            return 400, b'{"Status":1}'
        # The author is the name the user goes by, whatever the body says; a user without one has
        # not finished registering.
        author = self.db.execute("select name from users where user_id = ?", (user_id,)).fetchone()[0]
        if not author:
            return 403, b'{"Status":1}'
        level_id = secrets.token_hex(8)
        short_id = self.new_short_id()
        if request.get("IsUpdate") == "true":
            short_id = text_of(request.get("ShortID"))
            old = self.db.execute("select user_id from levels where short_id = ?", (short_id,)).fetchone()
            if old is None or old[0] != user_id:
                return 403, b'{"Status":1}'
        # The user's oldest unfinished levels make room for this one, their files with them.
        unfinished = [row[0] for row in self.db.execute(
            "select level_id from levels where user_id = ? and finalized = 0 order by rowid desc", (user_id,))]
        for old_id in unfinished[UNFINISHED_LIMIT - 1:]:
            self.db.execute("delete from levels where level_id = ?", (old_id,))
            self.db.execute("delete from files where path in (?, ?)",
                            (f"/signed/{old_id}.dat", f"/signed/{old_id}.jpg"))
            self.db.execute("delete from ratings where level_id = ?", (old_id,))
            self.db.execute("delete from reports where level_id = ?", (old_id,))
        stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(self.clock()))
        self.db.execute("insert into levels (level_id, short_id, user_id, name, game_mode, author, meta, timestamp)"
                        " values (?, ?, ?, ?, ?, ?, ?, ?)",
                        (level_id, short_id, user_id, name, mode, author, json.dumps(meta, allow_nan=False), stamp))
        return self.level_object(self.find_level("level_id = ?", (level_id,)), upload=True)

    def finalize(self, request, authorization):
        level_id = text_of(request.get("LevelID"))
        row = self.find_level("level_id = ?", (level_id,))
        if row is None:
            return None
        owner = self.db.execute("select user_id from levels where level_id = ?", (level_id,)).fetchone()[0]
        if not self.acts_for(owner, authorization):
            return UNAUTHORIZED
        short_id = row[1]
        # The new version replaces the older ones of its short id.
        self.db.execute("update levels set finalized = 0 where short_id = ? and level_id != ?", (short_id, level_id))
        self.db.execute("update levels set finalized = 1 where level_id = ?", (level_id,))
        return self.level_object(row, upload=False)

    def feed_content(self, request):
        amount = integer_of(request.get("Amount"), -math.inf, math.inf)
        chosen = request.get("Filter")
        if amount is None or not isinstance(chosen, (str, type(None))):
            return 400, b'{"Status":1}'
        # A filter "<order>_<mode>" ("newest_sp", "top_coop", "played_mp") keeps the levels of that mode.
        key, _, suffix = (chosen or "").rpartition("_")
        mode = FILTER_MODES.get(suffix) if key else None
        if mode is None:
            key = chosen
        top = (f"(select coalesce(avg(fun), {UNRATED}) from ratings where ratings.level_id = levels.level_id) desc, "
               f"{self.NEWEST}")
        order = {"played": f"played desc, {self.NEWEST}", "top": top}.get(key, self.NEWEST)
        clause = "" if mode is None else f" and game_mode = {int(mode)}"
        rows = self.db.execute(f"select {self.LEVEL_COLUMNS} from levels where finalized = 1{clause} "
                               f"order by {order}").fetchall()
        wanted = request.get("LevelIDs")
        if isinstance(wanted, list) and (len(wanted) > LIST_LIMIT or any(
                isinstance(item, str) and len(item) > LEVEL_ID_LIMIT for item in wanted)):
            return 400, b'{"Status":1}'  # more, or longer, than the game names
        if key in dict(PLAYER_FEEDS).values() and not isinstance(wanted, list):
            return []  # the player's own lists name their levels
        if isinstance(wanted, list):
            # The game names levels by their level id or by the five characters of a short id it keeps.
            texts = {item for item in wanted if isinstance(item, str) and item}
            rows = [row for row in rows if row[0] in texts or row[1][:5] in texts]
        start = text_of(request.get("StartID")) or ""
        ids = [row[0] for row in rows]
        if start in ids:
            rows = rows[ids.index(start) + 1:]
        return [self.level_object(row, False) for row in rows[:min(max(amount, 0), LIST_LIMIT)]]

    def stored(self, level_id):
        """What is stored of a level, for checks: its members as sent, its ratings and reports."""
        with self.lock:
            row = self.db.execute("select user_id, short_id, name, author, meta, finalized, played from levels "
                                  "where level_id = ?", (level_id,)).fetchone()
            ratings = self.db.execute("select fun, difficulty, user_id from ratings where level_id = ? "
                                      "order by rowid", (level_id,)).fetchall()
            reports = self.db.execute("select reason, details from reports where level_id = ? order by rowid",
                                      (level_id,)).fetchall()
        level = row and {"UserID": row[0], "ShortID": row[1], "LevelName": row[2], "AuthorName": row[3],
                         "Meta": json.loads(row[4]), "Finalized": bool(row[5]), "PlayedCount": row[6]}
        return {"Level": level, "Ratings": [list(rating) for rating in ratings],
                "Reports": [list(report) for report in reports]}

    def signed_file(self, method, path, query, body):
        with self.lock:
            if method not in ("GET", "PUT") or not self.signer.check(method, path, query, int(self.clock())):
                return 403, b"refused\n"
            if method == "PUT":
                self.db.execute("insert or replace into files values (?, ?)", (path, body))
                self.db.commit()
                return 200, b""
            row = self.db.execute("select bytes from files where path = ?", (path,)).fetchone()
            if row and path.endswith(".dat"):
                # A level's file is downloaded to be played.
                self.db.execute("update levels set played = played + 1 where level_id = ?",
                                (path[len("/signed/"):-len(".dat")],))
                self.db.commit()
        return (200, bytes(row[0])) if row else (404, b"not found\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuillowLevelService/0"

    def setup(self):
        # Every wait for the client after the handshake ends after the timeout, which closes the
        # connection: an idle client does not hold its thread for long. The handshake has a shorter
        # time of its own. And the whole request, from the handshake to the end of its body, must
        # arrive within the deadline (the server's Deadlines, registered before this runs): a client
        # that sends a byte now and then is cut off all the same.
        options = self.server.options
        self.request.settimeout(min(options.timeout, HANDSHAKE_TIMEOUT))
        self.request.do_handshake()
        self.request.settimeout(options.timeout)
        super().setup()

    def parse_request(self):
        reader = self.rfile
        self.rfile = HeadReader(reader, HEAD_LIMIT)
        try:
            return super().parse_request()
        finally:
            self.rfile = reader

    def log_message(self, *args):
        pass  # the JSON log is the record

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except OSError:  # the client went, stalled or was cut off; TLS errors among them
            self.close_connection = True

    def declared_length(self):
        """The body's length from Content-Length (0 without one), or the status that refuses it: 400
        for no length, 413 for one past BODY_LIMIT."""
        declared = (self.headers.get("Content-Length") or "0").strip()
        if not declared.isascii() or not declared.isdigit():
            return None, 400
        digits = declared.lstrip("0")
        if len(digits) > len(str(BODY_LIMIT)) or int(digits or "0") > BODY_LIMIT:
            return None, 413
        return int(digits or "0"), None

    def serve(self):
        options = self.server.options
        url = urllib.parse.urlsplit(self.path)
        length, refusal = self.declared_length()
        body = self.rfile.read(length) if length else b""
        if length and len(body) < length:
            self.close_connection = True
            return  # the client went or was cut off at the deadline
        self.server.deadlines.cancel(self.request)  # the request is in: answering takes what it takes
        record = {
            "method": self.command,
            "path": cut(url.path),
            "query": cut(url.query),
            "headers": {cut(k.lower()): cut(v) for k, v in self.headers.items() if k.lower() not in SECRET_HEADERS},
            "body_length": len(body),
            "body_sha256": hashlib.sha256(body).hexdigest(),
        }
        log = self.server.log
        log.write("begin", record, +1)
        try:
            if refusal:
                # The connection closes after the answer, with whatever body was sent unread.
                self.reply(refusal, b'{"Status":1}', [("Content-Type", "application/json")])
            else:
                self.answer(options, url, body)
        finally:
            log.write("end", record, -1)

    do_GET = do_POST = do_PUT = do_DELETE = serve

    def reply(self, status, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def answer(self, options, url, body):
        host = (self.headers.get("Host") or "").split(":")[0]
        query = urllib.parse.parse_qs(url.query)

        def number(name, default):
            return int(query.get(name, [default])[0])

        service = self.server.service
        if options.test_hooks and not url.path.startswith("/hook/"):
            overridden = self.server.overrides.take(url.path)
            if overridden:
                status, answer, cut = overridden
                if cut:
                    self.close_connection = True
                    self.request.shutdown(socket.SHUT_RDWR)
                    return
                return self.reply(status, answer)
        if options.static_host and host == options.static_host:
            if url.path.startswith("/signed/"):
                status, answer = service.signed_file(self.command, url.path, query, body)
                return self.reply(status, answer)
            if options.static_dir:
                return self.static_file(options.static_dir, url.path)
        if options.test_hooks and url.path.startswith("/hook/"):
            hook = url.path[len("/hook/"):]
            if hook == "signature-lifetime":
                service.signature_lifetime = number("seconds", 600)
                return self.reply(200, b"ok")
            if hook == "stored":
                stored = service.stored(query.get("levelID", [""])[0])
                return self.reply(200, json_bytes(stored))
            if hook == "bytes":
                return self.reply(number("status", 200), pattern(number("size", 0)))
            if hook == "hold":
                name = os.path.basename(query.get("name", [""])[0])
                release = os.path.join(options.hold_dir, name)
                while name and not os.path.exists(release):
                    time.sleep(0.005)
                return self.reply(200, pattern(number("size", 0)))
            if hook == "drop":
                size = number("size", 0)
                self.send_response(200)
                self.send_header("Content-Length", str(size))
                self.end_headers()
                self.wfile.write(pattern(size // 2))
                self.wfile.flush()
                self.close_connection = True
                self.request.shutdown(socket.SHUT_RDWR)
                return
            if hook == "trickle":
                size = number("size", 0)
                self.send_response(200)
                self.send_header("Content-Length", str(size))
                self.end_headers()
                self.close_connection = True
                body = pattern(size)
                try:
                    for start in range(0, size, 2):
                        self.wfile.write(body[start:start + 2])
                        self.wfile.flush()
                        time.sleep(1.0)
                except (ConnectionError, ssl.SSLError, OSError):
                    pass  # the client gave up
                return
            if hook == "redirect":
                return self.reply(302, b"", [("Location", query.get("to", [""])[0])])
            if hook == "override" and self.command == "POST":
                path = query.get("path", [""])[0]
                count = integer_of(query.get("count", ["1"])[0], 1, 1 << 20)
                status = integer_of(query.get("status", ["200"])[0], 100, 599)
                skip = integer_of(query.get("skip", ["0"])[0], 0, 1 << 20)
                if not path.startswith("/") or count is None or status is None or skip is None:
                    return self.reply(400, b"bad override\n")
                self.server.overrides.add(path, count, status, body, query.get("cut", [""])[0] == "1", skip,
                                          query.get("prefix", [""])[0] == "1")
                return self.reply(200, b"ok")
        status, answer = service.api(self.command, url.path, query, body, self.headers.get("Authorization"),
                                     self.client_address[0])
        content_type = "application/json" if url.path.startswith("/api/") else "text/plain"
        return self.reply(status, answer, [("Content-Type", content_type)])

    def static_file(self, folder, path):
        relative = urllib.parse.unquote(path).lstrip("/")
        parts = relative.split("/")
        if not relative or any(part in ("", ".", "..") for part in parts) or "\0" in relative:
            return self.reply(404, b"not found\n")
        try:
            with open(os.path.join(folder, *parts), "rb") as file:
                return self.reply(200, file.read())
        except OSError:
            return self.reply(404, b"not found\n")


class Server(http.server.HTTPServer):
    """Accepts connections and serves them on a fixed pool of threads (see WORKERS)."""

    request_queue_size = 128  # the kernel's backlog: a burst of connections is accepted, not delayed

    def __init__(self, options, context):
        super().__init__(("127.0.0.1", options.port), Handler)
        self.options = options
        self.context = context
        self.log = Log(options.log, getattr(options, "log_limit", LOG_LIMIT))
        self.deadlines = Deadlines()
        self.waiting = queue.Queue(WAITING_LIMIT)
        self.stopping = threading.Event()
        self.stopped = threading.Event()
        for _ in range(WORKERS):
            threading.Thread(target=self.work, daemon=True).start()
        self.service = LevelService(options.db, options.static_host or "static.test",
                                    registrations_per_hour=getattr(options, "registrations_per_hour",
                                                                   REGISTRATIONS_PER_HOUR))
        self.overrides = Overrides()

    def serve_forever(self, poll_interval=0.5):
        """Accepts connections until shutdown. A connection waits here, without a thread, until its
        first bytes arrive; then it waits for a thread of the pool."""
        self.stopped.clear()
        silent = {}  # connection: (when it is closed unless it sends, its address), oldest first
        with selectors.DefaultSelector() as selector:
            selector.register(self.socket, selectors.EVENT_READ)
            while not self.stopping.is_set():
                now = time.monotonic()
                for connection, (until, _) in list(silent.items()):
                    if until <= now:
                        selector.unregister(connection)
                        del silent[connection]
                        connection.close()
                wait = min([until - now for until, _ in silent.values()] + [poll_interval])
                for key, _ in selector.select(max(wait, 0.0)):
                    if key.fileobj is self.socket:
                        try:
                            connection, address = self.socket.accept()
                        except OSError:
                            continue
                        if len(silent) >= SILENT_LIMIT:
                            oldest = next(iter(silent))
                            selector.unregister(oldest)
                            del silent[oldest]
                            oldest.close()
                        silent[connection] = (now + min(self.options.timeout, HANDSHAKE_TIMEOUT), address)
                        selector.register(connection, selectors.EVENT_READ)
                        continue
                    connection = key.fileobj
                    selector.unregister(connection)
                    _, address = silent.pop(connection)
                    try:
                        self.waiting.put_nowait((connection, address))
                    except queue.Full:
                        connection.close()  # every thread is busy and enough connections wait
            for connection in silent:
                connection.close()
        self.stopped.set()

    def shutdown(self):
        self.stopping.set()
        self.stopped.wait()

    def work(self):
        while True:
            connection, address = self.waiting.get()
            request = None
            try:
                request = self.context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False)
                self.deadlines.add(request, self.options.deadline)
                self.finish_request(request, address)
            except Exception:
                self.handle_error(request, address)
            finally:
                if request is not None:
                    self.deadlines.cancel(request)
                    self.shutdown_request(request)
                else:
                    connection.close()

    def handle_error(self, request, address):
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, ssl.SSLError, socket.timeout)):
            return  # a client that refused our certificate or went away
        super().handle_error(request, address)


DEFAULT_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "data")
SEEDED_PORT = 8443

# The seeded community: (level id, short id, name, game mode, author's user, sample level file, the
# mean fun and difficulty ratings of its raters or None when nobody rated it, plays). Oldest first.
SEED_USERS = [("seed-ann", "Ann"), ("seed-bo", "Bo Rivers"), ("seed-cy", "Cy")]
SEED_LEVELS = [
    ("seed-sp-01", "SPA01", "Morning Meadow", 0, "seed-ann", "level1.dat", (0.9, 0.2), 41),
    ("seed-sp-02", "SPA02", "Crate Canyon", 0, "seed-bo", "level2.dat", (0.6, 0.5), 17),
    ("seed-sp-03", "SPA03", "Pine Pass", 0, "seed-cy", "level3.dat", None, 3),
    ("seed-sp-04", "SPA04", "Stone Steps", 0, "seed-ann", "level4.dat", (0.4, 0.8), 25),
    ("seed-sp-05", "SPA05", "Windy Ridge", 0, "seed-bo", "level5.dat", (1.0, 0.6), 58),
    ("seed-sp-06", "SPA06", "Night Drop", 0, "seed-cy", "level6.dat", (0.3, 0.7), 4),
    ("seed-sp-07", "SPA07", "Cloud Hop", 0, "seed-ann", "level7.dat", (0.7, 0.3), 12),
    ("seed-sp-08", "SPA08", "Long Valley", 0, "seed-bo", "level8.dat", None, 0),
    ("seed-coop-01", "COA01", "Pair Bridge", 2, "seed-ann", "level101.dat", (0.8, 0.4), 9),
    ("seed-coop-02", "COA02", "Hand in Hand", 2, "seed-cy", "level101.dat", None, 1),
    ("seed-mp-01", "MPA01", "Race Ring", 1, "seed-bo", "level201.dat", (0.5, 0.5), 14),
    ("seed-mp-02", "MPA02", "Dash Derby", 1, "seed-cy", "level201.dat", None, 2),
]
# News of each place in the game with its picture; the level world's opens a feed.
SEED_NEWS = [("lw", "lw_news.xml", ' feed_filter="top_sp" feed_name="Top rated"'),
             ("editor", "editor_news.xml", ""), ("main", "main_news.xml", ""), ("pause", "pause_news.xml", "")]


# The game's online level list: a section per game mode, each holding pack 4 (the first pack of
# online levels), whose last level is the mode's featured level on the main menu. Their ids stand
# apart from those of the game's sample list of online levels.
FEATURED_SECTIONS = [(0, "sp_levels"), (2, "coop_levels"), (1, "mp_levels")]
FIRST_ONLINE_LEVEL_ID = 2000001


def write_featured_list(static, static_host, levels_folder, pictures, read):
    """Writes the online level list (online/onlinelevels.xml) of the seeded levels, each with its
    file and picture on the static host (levels/ID.dat, thumbs/ID.jpg), so that a fresh install
    shows featured levels."""
    from xml.sax.saxutils import quoteattr
    for sub in ("online", "levels", "thumbs"):
        os.makedirs(os.path.join(static, sub), exist_ok=True)
    sections = []
    for mode, section in FEATURED_SECTIONS:
        entries = []
        for index, (_, _, name, level_mode, user_id, file, _, _) in enumerate(SEED_LEVELS):
            if level_mode != mode:
                continue
            number = FIRST_ONLINE_LEVEL_ID + index
            with open(os.path.join(static, "levels", f"{number}.dat"), "wb") as out:
                out.write(read(os.path.join(levels_folder, file)))
            with open(os.path.join(static, "thumbs", f"{number}.jpg"), "wb") as out:
                out.write(pictures[index % len(pictures)])
            author = dict(SEED_USERS)[user_id]
            entries.append(f'<level id="{number}" version="1" name={quoteattr(name)} author={quoteattr(author)} '
                           f'data_url="https://{static_host}/levels/{number}.dat" '
                           f'thumb_url="https://{static_host}/thumbs/{number}.jpg"/>')
        sections.append(f'<{section}><pack id="4"><dawn>{"".join(entries)}</dawn></pack></{section}>')
    with open(os.path.join(static, "online", "onlinelevels.xml"), "w", encoding="utf-8") as out:
        out.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<online_levels>{"".join(sections)}</online_levels>\n')


def seed(folder, data, port, static_host="static.test"):
    """Fills the folder with a community to browse: a test CA, levels.db with users, levels of
    every game mode (the sample levels with their pictures), ratings (some levels unrated) and plays,
    the static files (feed and news pictures, the news files) and a services.ini that points the
    game at the service on the port."""
    levels_folder = os.path.join(data, "Resources", "levels")
    thumbs_folder = os.path.join(data, "online", "thumbs")

    def read(path):
        try:
            with open(path, "rb") as file:
                return file.read()
        except OSError as error:
            sys.exit(f"seed: {path} cannot be read ({error.strerror}); build the game's data first "
                     "(or name its folder with --data)")

    pictures = [read(os.path.join(thumbs_folder, name))
                for name in sorted(os.listdir(thumbs_folder)) if name.endswith(".jpg")] \
        if os.path.isdir(thumbs_folder) else []
    if not pictures:
        sys.exit(f"seed: no pictures in {thumbs_folder}; build the game's data first (or name its folder with --data)")
    os.makedirs(folder, exist_ok=True)
    if not certificates_last(os.path.join(folder, "ca"), RENEWAL_DAYS):
        make_test_ca(os.path.join(folder, "ca"), SEEDED_CERTIFICATE_DAYS)
    database = os.path.join(folder, "levels.db")
    if os.path.exists(database):
        os.remove(database)
    db = LevelService.connect(database)
    for user_id, name in SEED_USERS:
        db.execute("insert into users values (?, ?, ?)", (user_id, name, LevelService.secret_hash(secrets.token_urlsafe(24))))
    names = dict(SEED_USERS)
    for index, (level_id, short_id, name, mode, user_id, file, ratings, played) in enumerate(SEED_LEVELS):
        stamp = f"2026-01-{index + 1:02d} 10:00:00"
        db.execute("insert into levels values (?, ?, ?, ?, ?, ?, '{}', ?, 1, ?)",
                   (level_id, short_id, user_id, name, mode, names[user_id], stamp, played))
        db.execute("insert into files values (?, ?)", (f"/signed/{level_id}.dat", read(os.path.join(levels_folder, file))))
        db.execute("insert into files values (?, ?)", (f"/signed/{level_id}.jpg", pictures[index % len(pictures)]))
        if ratings:
            fun, difficulty = ratings
            # Its raters, each a little apart from the mean, but not the author.
            raters = [user for user, _ in SEED_USERS if user != user_id]
            for rater, step in zip(raters, (-0.05, 0.05)):
                db.execute("insert into ratings values (?, ?, ?, ?)", (
                    level_id, rater, min(max(fun + step, 0.0), 1.0), min(max(difficulty - step, 0.0), 1.0)))
    db.commit()
    db.close()
    static = os.path.join(folder, "static")
    for index, (_, key) in enumerate(FEEDS):
        os.makedirs(os.path.join(static, "feeds"), exist_ok=True)
        with open(os.path.join(static, "feeds", key + ".jpg"), "wb") as out:
            out.write(pictures[index % len(pictures)])
    for index, (place, name, extra) in enumerate(SEED_NEWS):
        os.makedirs(os.path.join(static, "news", place), exist_ok=True)
        picture = f"news/{place}/item_1.jpg"
        with open(os.path.join(static, picture), "wb") as out:
            out.write(pictures[(index + 3) % len(pictures)])
        with open(os.path.join(static, "news", place, name), "w", encoding="utf-8") as out:
            out.write(f'<news><item id="1" img_url="https://{static_host}/{picture}"{extra}/></news>\n')
    write_featured_list(static, static_host, levels_folder, pictures, read)
    ca = os.path.abspath(os.path.join(folder, "ca", "ca.pem"))
    with open(os.path.join(folder, "services.ini"), "w", encoding="utf-8") as out:
        out.write(f"[services]\nlevel_service = levels.test\nstatic = {static_host}\nprobe = levels.test\n"
                  f"ca_file = {ca}\nconnect_to = levels.test:443:127.0.0.1:{port} {static_host}:443:127.0.0.1:{port}\n")
    with open(os.path.join(folder, "port"), "w", encoding="utf-8") as out:
        out.write(f"{port}\n")


def seeded_port(folder):
    try:
        with open(os.path.join(folder, "port"), encoding="utf-8") as file:
            return int(file.read().strip())
    except (OSError, ValueError):
        return SEEDED_PORT


def serve(options):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    server = Server(options, context)
    port = server.server_address[1]
    if options.ready_file:
        folder = os.path.dirname(os.path.abspath(options.ready_file))
        with tempfile.NamedTemporaryFile("w", dir=folder, delete=False) as ready:
            ready.write(f"{port}\n")
        os.replace(ready.name, options.ready_file)
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    ca = commands.add_parser("make-test-ca")
    ca.add_argument("folder")
    fill = commands.add_parser("seed")
    fill.add_argument("folder")
    fill.add_argument("--data", default=DEFAULT_DATA, help="the game's built data folder")
    fill.add_argument("--port", type=int, default=8443)
    run = commands.add_parser("serve")
    run.add_argument("--folder", help="a seeded folder: its certificate, database and static files")
    run.add_argument("--cert")
    run.add_argument("--key")
    run.add_argument("--log")
    run.add_argument("--ready-file")
    run.add_argument("--port", type=int)
    run.add_argument("--static-host")
    run.add_argument("--static-dir")
    run.add_argument("--test-hooks", action="store_true")
    run.add_argument("--hold-dir", default=".")
    run.add_argument("--db")
    # As long as the game's client waits on a transfer that makes no progress.
    run.add_argument("--timeout", type=float, default=30.0, help="seconds a connection may stay idle")
    run.add_argument("--deadline", type=float, default=60.0, help="seconds a whole request may take to arrive")
    run.add_argument("--log-limit", type=int, default=LOG_LIMIT, help="bytes of the log before it is moved aside")
    run.add_argument("--registrations-per-hour", type=int, default=REGISTRATIONS_PER_HOUR,
                     help="users one client address may register in an hour")
    options = parser.parse_args()
    if options.command == "make-test-ca":
        make_test_ca(options.folder)
    elif options.command == "seed":
        seed(options.folder, options.data, options.port)
    else:
        folder = options.folder
        if folder:
            defaults = {"cert": "ca/server.pem", "key": "ca/server.key", "log": "requests.jsonl",
                        "db": "levels.db", "static_dir": "static"}
            for name, relative in defaults.items():
                if getattr(options, name) is None:
                    setattr(options, name, os.path.join(folder, relative))
            if options.static_host is None:
                options.static_host = "static.test"
            if options.port is None:
                options.port = seeded_port(folder)
        missing = [name for name in ("cert", "key", "log") if getattr(options, name) is None]
        if missing:
            parser.error("serve needs --folder or " + ", ".join("--" + name for name in missing))
        options.db = options.db or ":memory:"
        options.port = options.port or 0
        serve(options)


if __name__ == "__main__":
    main()
