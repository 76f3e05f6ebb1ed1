#!/usr/bin/env python3
"""The local level service's own checks: signed file URLs and the answers of its API without the
network, and the service over TLS on loopback against hostile requests (the game's loopback tests
drive it with the game's own client)."""
import argparse
import ctypes
import json
import math
import os
import signal
import socket
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
from xml.etree import ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "level-service"))
import level_service  # noqa: E402


def parsed(url):
    parts = urllib.parse.urlsplit(url)
    return parts.path, urllib.parse.parse_qs(parts.query)


class SignerTest(unittest.TestCase):
    def test_a_signature_holds_only_for_its_method_path_and_time(self):
        signer = level_service.Signer(b"k" * 32)
        query = urllib.parse.parse_qs(signer.query("PUT", "/signed/a.dat", 1000))
        cases = [
            ("PUT", "/signed/a.dat", query, 999, True),
            ("PUT", "/signed/a.dat", query, 1000, True),
            ("PUT", "/signed/a.dat", query, 1001, False),  # expired
            ("GET", "/signed/a.dat", query, 999, False),  # another method
            ("PUT", "/signed/b.dat", query, 999, False),  # another path
            ("PUT", "/signed/a.dat", dict(query, expires=["2000"]), 999, False),  # a later expiry
            ("PUT", "/signed/a.dat", dict(query, sig=["0" * 64]), 999, False),
            ("PUT", "/signed/a.dat", dict(query, expires=["soon"]), 999, False),
            ("PUT", "/signed/a.dat", {}, 999, False),
        ]
        for method, path, given, now, valid in cases:
            with self.subTest(method=method, path=path, given=given, now=now):
                self.assertEqual(signer.check(method, path, given, now), valid)

    def test_another_run_signs_with_another_key(self):
        first, second = level_service.Signer(), level_service.Signer()
        query = urllib.parse.parse_qs(first.query("GET", "/signed/a.dat", 1000))
        self.assertTrue(first.check("GET", "/signed/a.dat", query, 0))
        self.assertFalse(second.check("GET", "/signed/a.dat", query, 0))


class LevelServiceTest(unittest.TestCase):
    def setUp(self):
        self.now = 1_000_000
        self.service = level_service.LevelService(clock=lambda: self.now)
        self.users = 0
        self.user, self.auth = self.register()

    def call(self, method, path, query="", body=None, auth=None, client="10.0.0.1"):
        raw = body if isinstance(body, bytes) else json.dumps(body).encode("utf-8") if body is not None else b""
        status, answer = self.service.api(method, path, urllib.parse.parse_qs(query), raw, auth, client)
        return status, (json.loads(answer) if answer.startswith((b"{", b"[")) else answer)

    def register(self, name=None):
        """A registered user with a name (Player N unless given), as the game's publish flow leaves it."""
        status, user = self.call("POST", "/api/user", body={"DevID": "", "GameID": "qw1"})
        self.assertEqual((status, user["Status"]), (200, 0))
        auth = "Bearer " + user["UserSecret"]
        self.users += 1
        name = name or f"Player {self.users}"
        self.assertEqual(self.call("PUT", "/api/user", body={"UserID": user["UserID"], "UsernameSuggestion": name},
                                   auth=auth), (200, {"UserName": name}))
        return user["UserID"], auth

    def publish(self, name="Level"):
        status, level = self.call("POST", "/api/levels", body={
            "UserID": self.user, "LevelName": name, "GameMode": "0", "AuthorName": "Player 1", "Meta": {"k": "v"}},
            auth=self.auth)
        self.assertEqual(status, 200)
        return level

    def finalize(self, level):
        return self.call("POST", "/api/levels", body={"LevelID": level["LevelID"]}, auth=self.auth)

    def put(self, url, data):
        path, query = parsed(url)
        return self.service.signed_file("PUT", path, query, data)[0]

    def test_publish_upload_finalize_and_download(self):
        level = self.publish()
        # The game's community progress keeps five characters of a short id.
        self.assertRegex(level["ShortID"], "^[A-Z2-9]{5}$")
        self.assertEqual(self.put(level["SignedUrl"], b"level bytes"), 200)
        self.assertEqual(self.put(level["ThumbnailUrl"], b"jpeg"), 200)
        # Not found before it is finalized.
        self.assertEqual(self.call("GET", "/api/levels", "levelID=" + level["LevelID"])[0], 404)
        status, final = self.finalize(level)
        self.assertEqual(status, 200)
        self.assertEqual(final["LevelID"], level["LevelID"])
        status, found = self.call("GET", "/api/levels", "shortID=" + level["ShortID"])
        self.assertEqual(status, 200)
        path, query = parsed(found["SignedUrl"])
        self.assertEqual(self.service.signed_file("GET", path, query, b""), (200, b"level bytes"))
        # A download URL does not allow an upload.
        self.assertEqual(self.service.signed_file("PUT", path, query, b"other")[0], 403)

    def test_expired_and_tampered_upload_urls_are_refused(self):
        level = self.publish()
        path, query = parsed(level["SignedUrl"])
        self.now += 601
        self.assertEqual(self.service.signed_file("PUT", path, query, b"late")[0], 403)
        self.now -= 601
        tampered = dict(query, sig=[query["sig"][0][:-1] + ("0" if query["sig"][0][-1] != "0" else "1")])
        self.assertEqual(self.service.signed_file("PUT", path, tampered, b"x")[0], 403)
        other = path.replace(".dat", ".jpg")
        self.assertEqual(self.service.signed_file("PUT", other, query, b"x")[0], 403)
        self.assertEqual(self.service.signed_file("PUT", path, query, b"x")[0], 200)

    def test_an_update_needs_the_short_id_of_a_level_of_the_same_user(self):
        level = self.publish()
        update = {"ShortID": level["ShortID"], "IsUpdate": "true", "UserID": self.user, "LevelName": "Level 2",
                  "GameMode": "0", "AuthorName": "a", "Meta": {}}
        status, second = self.call("POST", "/api/levels", body=update, auth=self.auth)
        self.assertEqual((status, second["ShortID"]), (200, level["ShortID"]))
        other, other_auth = self.register()
        self.assertEqual(self.call("POST", "/api/levels", body=dict(update, UserID=other), auth=other_auth)[0], 403)

    def test_acting_for_a_user_needs_that_users_secret(self):
        level = self.publish()
        other, other_auth = self.register()
        publish = {"UserID": self.user, "LevelName": "Named", "GameMode": "0", "AuthorName": "a", "Meta": {}}
        rename = {"UserID": self.user, "UsernameSuggestion": "Someone"}
        content = {"Filter": "newest", "Amount": "1", "StartID": "", "UserID": self.user}
        for auth in (None, "", "Bearer", "Bearer ", other_auth, self.auth + "x", self.auth[len("Bearer "):],
                     "Basic " + self.auth[len("Bearer "):]):
            with self.subTest(auth=auth):
                self.assertEqual(self.call("POST", "/api/levels", body=publish, auth=auth)[0], 401)
                self.assertEqual(self.call("POST", "/api/levels", body={"LevelID": level["LevelID"]}, auth=auth)[0],
                                 401)
                self.assertEqual(self.call("PUT", "/api/user", body=rename, auth=auth)[0], 401)
                self.assertEqual(self.call("POST", "/api/feedcontent", body=content, auth=auth)[0], 401)
        # Feed content without a user needs no secret.
        self.assertEqual(self.call("POST", "/api/feedcontent", body=dict(content, UserID=""))[0], 200)
        # Only a hash of the secret is kept.
        stored = self.service.db.execute("select secret_hash from users where user_id = ?", (self.user,)).fetchone()[0]
        self.assertNotIn(self.auth[len("Bearer "):], stored)

    def test_registration_rename_and_name_check(self):
        self.assertEqual(self.call("GET", "/api/user", "userName=a%20bc")[1], {"Available": True})
        self.assertEqual(self.call("PUT", "/api/user", body={"UserID": self.user, "UsernameSuggestion": "a bc"},
                                   auth=self.auth), (200, {"UserName": "a bc"}))
        self.assertEqual(self.call("GET", "/api/user", "userName=a%20bc")[1], {"Available": False})
        # A taken name is not given twice.
        other, other_auth = self.register()
        self.assertEqual(self.call("PUT", "/api/user", body={"UserID": other, "UsernameSuggestion": "a bc"},
                                   auth=other_auth), (200, {"UserName": ""}))

    def test_bodies_that_are_not_objects_are_refused(self):
        for method, path, raw in [("POST", "/api/levels", b"[]"), ("POST", "/api/levels", b"{"),
                                  ("PUT", "/api/user", b"\xff"), ("POST", "/api/report", b"")]:
            with self.subTest(method=method, path=path, raw=raw):
                self.assertEqual(self.service.api(method, path, {}, raw)[0], 400)

    def test_feeds_feed_content_and_search(self):
        for name in ("alpha", "beta", "gamma"):
            level = self.publish(name)
            self.finalize(level)
        status, feeds = self.call("GET", "/api/feeds", "gameMode=0")
        self.assertEqual([feed["CountOfLevels"] for feed in feeds], [3, 3, 3, 0, 0])
        status, levels = self.call("POST", "/api/feedcontent", body={
            "Filter": "newest", "Amount": "2", "StartID": "", "UserID": ""})
        self.assertEqual([level["LevelName"] for level in levels], ["gamma", "beta"])
        status, rest = self.call("POST", "/api/feedcontent", body={
            "Filter": "newest", "Amount": "5", "StartID": levels[1]["LevelID"], "UserID": ""})
        self.assertEqual([level["LevelName"] for level in rest], ["alpha"])
        self.assertEqual([level["LevelName"] for level in self.call("GET", "/api/feedcontent", "keyword=MM")[1]],
                         ["gamma"])

    def test_feeds_of_a_mode_and_levels_named_by_short_id(self):
        levels = {}
        for name, mode in (("solo", "0"), ("race", "1"), ("pair", "2"), ("later", "0")):
            status, level = self.call("POST", "/api/levels", body={
                "UserID": self.user, "LevelName": name, "GameMode": mode, "AuthorName": "a", "Meta": {}},
                auth=self.auth)
            self.finalize(level)
            levels[name] = level
        _, rater_auth = self.register()
        self.call("POST", "/api/rating", body={"LevelID": levels["solo"]["LevelID"], "FunFactor": 0.9,
                                               "DifficultyFactor": 0.1}, auth=rater_auth)
        for mode, suffix in (("0", "sp"), ("1", "mp"), ("2", "coop")):
            with self.subTest(mode=mode):
                feeds = self.call("GET", "/api/feeds", "gameMode=" + mode)[1]
                self.assertEqual([feed["FilterName"] for feed in feeds],
                                 [f"newest_{suffix}", f"top_{suffix}", f"played_{suffix}", f"lastplayed_{suffix}",
                                  f"favourite_{suffix}"])
                # The player's own lists: the game knows whether it has levels in them.
                self.assertEqual([feed["CountOfLevels"] for feed in feeds[3:]], [0, 0])
        cases = [
            ({"Filter": "newest_sp"}, ["later", "solo"]),
            ({"Filter": "top_sp"}, ["solo", "later"]),
            ({"Filter": "newest_coop"}, ["pair"]),
            ({"Filter": "newest_mp"}, ["race"]),
            ({"Filter": "newest"}, ["later", "pair", "race", "solo"]),
            # The five characters the game keeps of a short id name the level.
            ({"Filter": "lastplayed_sp", "LevelIDs": [levels["solo"]["ShortID"][:5], ""]}, ["solo"]),
            ({"Filter": "favourite_coop", "LevelIDs": [levels["solo"]["ShortID"]]}, []),
            ({"Filter": "lastplayed_sp"}, []),
        ]
        for body, names in cases:
            with self.subTest(body=body):
                status, found = self.call("POST", "/api/feedcontent", body=dict(body, Amount="30", StartID=""))
                self.assertEqual(status, 200)
                self.assertEqual([level["LevelName"] for level in found], names)

    def test_hostile_requests_get_their_answer_and_leave_the_database_true(self):
        """Each request of a careless or hostile client: its answer, and what is stored afterwards."""
        level = self.publish("Target")
        self.finalize(level)
        level_id = level["LevelID"]
        other, other_auth = self.register("alice")
        rater, rater_auth = self.register("Rater")

        def stored():
            return self.service.stored(level_id)

        def lookup():
            return self.call("GET", "/api/levels", "levelID=" + level_id)[1]

        def rate(fun, difficulty=0.5, auth=None, method="POST"):
            return self.call(method, "/api/rating", body={"LevelID": level_id, "FunFactor": fun,
                                                          "DifficultyFactor": difficulty}, auth=auth)[0]

        def report(reason="PERFORMANCE", details="Device: Unknown ; ", client="10.0.0.1", target=None):
            return self.call("POST", "/api/report", body={"LevelID": target or level_id, "Reason": reason,
                                                          "Details": details}, client=client)[0]

        def publish(name, author="Player 1", auth=None):
            return self.call("POST", "/api/levels", body={"UserID": self.user, "LevelName": name, "GameMode": "0",
                                                          "AuthorName": author, "Meta": {}}, auth=auth or self.auth)

        def rename(name, user=None, auth=None):
            return self.call("PUT", "/api/user", body={"UserID": user or other, "UsernameSuggestion": name},
                             auth=auth or other_auth)

        def free_accounts(count, hours=0, client="10.0.0.7"):
            """Registers users from the client, each then rating the level 0 (and once more by PUT)."""
            self.now += hours * 3600
            statuses, ratings = [], []
            for _ in range(count):
                status, user = self.call("POST", "/api/user", body={"DevID": ""}, client=client)
                statuses.append(status)
                if status == 200:
                    for method in ("POST", "PUT"):
                        ratings.append(rate(0.0, auth="Bearer " + user["UserSecret"], method=method))
            return statuses, ratings

        def feed(level_ids):
            return self.call("POST", "/api/feedcontent", body={"Filter": "lastplayed_sp", "Amount": "30",
                                                               "StartID": "", "LevelIDs": level_ids})

        def publish_meta(name, meta):
            return self.call("POST", "/api/levels", body={"UserID": self.user, "LevelName": name, "GameMode": "0",
                                                          "AuthorName": "a", "Meta": meta}, auth=self.auth)[0]

        def unfinished_with_files(count):
            """Publishes levels and uploads their files, finalizing none."""
            statuses = set()
            for index in range(count):
                status, level = publish(f"Draft {index:02d}")
                statuses.add((status, self.put(level["SignedUrl"], bytes(1000)), self.put(level["ThumbnailUrl"], b"j")))
            return statuses

        def drafts_kept():
            rows = self.service.db.execute("select name, level_id from levels where user_id = ? and finalized = 0 "
                                           "order by rowid", (self.user,)).fetchall()
            files = self.service.db.execute("select count(*) from files").fetchone()[0]
            return [row[0] for row in rows], files

        game_meta = {key: "12" for key in ("createUndoCount", "testLevelCount", "backgroundLayerChangeCount",
                                           "checkpoints", "portals", "timescapes", "blowvacuums", "gravityChangers",
                                           "magnets", "emitter", "lasers", "labels", "cubeAvatar", "speedItems",
                                           "rollerItems", "bouncyItems", "stickyItems", "timeItems", "maxClones")}

        def zeros_without_account():
            return {rate(0.0) for _ in range(200)}

        def rate_twice():
            return rate(1.0, auth=rater_auth), rate(0.0, auth=rater_auth, method="PUT")

        def two_lookups():
            return self.call("GET", "/api/levels", "levelID=" + level_id)[0], lookup()["PlayedCount"]

        cases = [
            # Unrated is -1, not the lowest rating.
            ("an unrated level", lookup, lambda answer: (answer["FunFactor"], answer["DifficultyFactor"]) == (-1, -1),
             lambda: stored()["Ratings"] == []),
            # Ratings: one for each user (or, without an account, for each address), numbers only.
            ("a rating of true", lambda: rate(True, auth=rater_auth), 400, lambda: stored()["Ratings"] == []),
            ("a difficulty of false", lambda: rate(0.5, False, auth=rater_auth), 400,
             lambda: stored()["Ratings"] == []),
            ("a rating of a level that is not there", lambda: self.call(
                "POST", "/api/rating", body={"LevelID": "nothing", "FunFactor": 0.5, "DifficultyFactor": 0.5},
                auth=rater_auth)[0], 404, lambda: stored()["Ratings"] == []),
            ("the author's rating of his own level", lambda: rate(1.0, auth=self.auth), 403,
             lambda: stored()["Ratings"] == []),
            # A registration without a name is no rater, and one address registers a few users an hour.
            ("200 registrations rating 0 from one address", lambda: free_accounts(200),
             (10 * [200] + 190 * [429], 20 * [401]), lambda: stored()["Ratings"] == [] and self.unnamed_users() == 10),
            ("a registration an hour later", lambda: free_accounts(1, hours=1), ([200], [401, 401]),
             lambda: stored()["Ratings"] == [] and self.unnamed_users() == 11),
            ("a registration from another address", lambda: free_accounts(1, client="10.0.0.9"), ([200], [401, 401]),
             lambda: stored()["Ratings"] == [] and self.unnamed_users() == 12),
            ("1.0, then 0.0 by the same user", rate_twice, (200, 200),
             lambda: [rating[:2] for rating in stored()["Ratings"]] == [[0.0, 0.5]] and lookup()["FunFactor"] == 0.0),
            ("another user's 1.0", lambda: rate(1.0, auth=other_auth), 200,
             lambda: len(stored()["Ratings"]) == 2 and lookup()["FunFactor"] == 0.5),
            ("a secret that names nobody", lambda: rate(0.0, auth="Bearer nobody"), 401,
             lambda: len(stored()["Ratings"]) == 2),
            # A player who never published rates as his address: 200 zeros from one address are one
            # rating, which the last replaced.
            ("a rating without an account", lambda: rate(1.0), 200, lambda: len(stored()["Ratings"]) == 3),
            ("200 zeros without an account", zeros_without_account, {200},
             lambda: len(stored()["Ratings"]) == 3 and abs(lookup()["FunFactor"] - 1.0 / 3.0) < 1e-6),
            # A lookup is no play.
            ("two lookups", two_lookups, (200, 0), lambda: stored()["Level"]["PlayedCount"] == 0),
            # Reports: of a level that is there, as the game sends them, one per client and level.
            ("a report of a level that is not there", lambda: report(target="nothing"), 404,
             lambda: self.service.db.execute("select count(*) from reports").fetchone()[0] == 0),
            ("a reason the game does not send", lambda: report(reason="SPAM"), 400,
             lambda: stored()["Reports"] == []),
            ("1 MiB of details", lambda: report(details="x" * 1048000), 400, lambda: stored()["Reports"] == []),
            ("details one past the bound", lambda: report(details="x" * (level_service.REPORT_DETAILS_LIMIT + 1)),
             400, lambda: stored()["Reports"] == []),
            ("a report", report, 200, lambda: stored()["Reports"] == [["PERFORMANCE", "Device: Unknown ; "]]),
            ("the same client again", lambda: report(reason="OFFENSIVE"), 429, lambda: len(stored()["Reports"]) == 1),
            ("another client", lambda: report(reason="IMPOSSIBLE", client="10.0.0.2"), 200,
             lambda: len(stored()["Reports"]) == 2),
            # Names: the game's bounds, the author from the user, unique in any case.
            ("a level name of 2 characters", lambda: publish("ab")[0], 400, lambda: self.levels_named("ab") == 0),
            ("a level name of 17 characters", lambda: publish("a" * 17)[0], 400,
             lambda: self.levels_named("a" * 17) == 0),
            ("a level name of 600,000 characters", lambda: publish("a" * 600000)[0], 400,
             lambda: self.service.db.execute("select max(length(name)) from levels").fetchone()[0] == 6),
            ("a new level's default name", lambda: publish("MY LEVEL 4")[0], 400,
             lambda: self.levels_named("MY LEVEL 4") == 0),
            ("a duplicate's name", lambda: publish("Hills (COPY)")[0], 400,
             lambda: self.levels_named("Hills (COPY)") == 0),
            ("16 characters of two bytes", lambda: publish("é" * 16)[0], 200, lambda: self.levels_named("é" * 16) == 1),
            ("another author in the body", lambda: publish("Borrowed", author="a" * 600000)[1]["AuthorName"],
             "Player 1", lambda: self.service.db.execute(
                 "select author from levels where name = 'Borrowed'").fetchone() == ("Player 1",)),
            ("a nickname of 600,000 characters", lambda: rename("a" * 600000)[0], 400, lambda: self.user_named(other) == "alice"),
            ("a nickname of 2 characters", lambda: rename("al")[0], 400, lambda: self.user_named(other) == "alice"),
            ("a name taken in another case", lambda: rename("ALICE", self.user, self.auth), (200, {"UserName": ""}),
             lambda: self.user_named(self.user) == "Player 1"),
            ("the check of a name taken in another case", lambda: self.call("GET", "/api/user", "userName=Alice")[1],
             {"Available": False}, lambda: True),
            ("the check of a name past the bound", lambda: self.call("GET", "/api/user", "userName=" + "b" * 17)[1],
             {"Available": False}, lambda: True),
            # Names that pass for a taken one, or that hold characters that do not show as themselves.
            ("a taken name with a Cyrillic а", lambda: rename("\u0430lice", self.user, self.auth)[0], 400,
             lambda: self.user_named(self.user) == "Player 1"),
            ("a taken name with a zero-width space", lambda: rename("alice\u200b", self.user, self.auth)[0], 400,
             lambda: self.user_named(self.user) == "Player 1"),
            ("a taken name in full-width letters", lambda: rename("ＡＬＩＣＥ", self.user, self.auth),
             (200, {"UserName": ""}), lambda: self.user_named(self.user) == "Player 1"),
            ("the check of a full-width taken name", lambda: self.call("GET", "/api/user", "userName=%EF%BD%81lice")[1],
             {"Available": False}, lambda: True),
            ("the check of a name with a right-to-left mark", lambda: self.call(
                "GET", "/api/user", "userName=bob%E2%80%8F")[1], {"Available": False}, lambda: True),
            *[(f"a name with U+{ord(character):04X}", lambda character=character: rename(
                "bob" + character + "by", rater, rater_auth)[0], 400, lambda: self.user_named(rater) == "Rater")
              for character in "\0\n\r\t\x7f\u200b\u200d\u200e\u200f\u202e\u2066\ufeff\u2028\ue000\U000e0041"],
            ("a name of Latin and Cyrillic letters", lambda: rename("Ivan Иван", rater, rater_auth)[0], 400,
             lambda: self.user_named(rater) == "Rater"),
            ("a name of Latin and Greek letters", lambda: rename("Alpha α", rater, rater_auth)[0], 400,
             lambda: self.user_named(rater) == "Rater"),
            *[(f"a name of one script: {name}", lambda name=name: rename(name, rater, rater_auth)[1],
               {"UserName": name}, lambda name=name: self.user_named(rater) == name)
              for name in ("Иван 2", "やまだ太郎", "Zoë-1", "Ωμέγα", "Åsa_99")],
            ("a level name with a line break", lambda: publish("Two\nLines")[0], 400,
             lambda: self.levels_named("Two\nLines") == 0),
            ("a level name with a NUL", lambda: publish("Nul\0Level")[0], 400,
             lambda: self.levels_named("Nul\0Level") == 0),
            ("a new name", lambda: rename("Alicia")[1], {"UserName": "Alicia"}, lambda: self.user_named(other) == "Alicia"),
            # Feed content names at most the levels the game names, each by a short id.
            ("feed content naming 100,000 levels", lambda: feed(["ABCDE"] * 100000)[0], 400, lambda: True),
            ("feed content naming a level by 1,000 characters", lambda: feed(["A" * 1000])[0], 400, lambda: True),
            ("feed content naming 30 levels", lambda: [found["LevelName"] for found in feed(
                [level["ShortID"]] + [f"X{index:04d}" for index in range(29)])[1]], ["Target"], lambda: True),
            # Meta: what the game sends about a level, a few short texts.
            ("a Meta of 1 MiB", lambda: publish_meta("Heavy", {"k": "x" * 1048000}), 400,
             lambda: self.levels_named("Heavy") == 0),
            ("a Meta of 33 members", lambda: publish_meta("Wide", {str(key): "1" for key in range(33)}), 400,
             lambda: self.levels_named("Wide") == 0),
            ("a Meta of numbers", lambda: publish_meta("Numbers", {"checkpoints": 3}), 400,
             lambda: self.levels_named("Numbers") == 0),
            ("the game's Meta", lambda: publish_meta("Counted", game_meta), 200,
             lambda: self.levels_named("Counted") == 1),
            # A user keeps a few unfinished levels, the newest, and their files only.
            ("50 unfinished levels with their files", lambda: unfinished_with_files(50), {(200, 200, 200)},
             lambda: drafts_kept() == (["Draft 47", "Draft 48", "Draft 49"], 6)
             and stored()["Level"]["Finalized"]),
        ]
        for name, act, expected, check in cases:
            with self.subTest(name):
                answer = act()
                if callable(expected):
                    self.assertTrue(expected(answer), answer)
                else:
                    self.assertEqual(answer, expected)
                self.assertTrue(check(), self.service.stored(level_id))

    def levels_named(self, name):
        return self.service.db.execute("select count(*) from levels where name = ?", (name,)).fetchone()[0]

    def unnamed_users(self):
        return self.service.db.execute("select count(*) from users where name = ''").fetchone()[0]

    def user_named(self, user_id):
        return self.service.db.execute("select name from users where user_id = ?", (user_id,)).fetchone()[0]

    def test_a_search_answers_the_newest_within_the_list_bound(self):
        for index in range(level_service.LIST_LIMIT + 20):
            self.now += 1
            self.finalize(self.publish(f"Cloud {index:03d}"))
        self.finalize(self.publish("Hill"))
        status, found = self.call("GET", "/api/feedcontent", "keyword=cloud")
        self.assertEqual(status, 200)
        self.assertEqual([level["LevelName"] for level in found],
                         [f"Cloud {index:03d}" for index in range(119, 19, -1)])
        # So does a feed asked for more.
        status, newest = self.call("POST", "/api/feedcontent", body={"Filter": "newest", "Amount": 5000, "StartID": ""})
        self.assertEqual(len(newest), level_service.LIST_LIMIT)
        self.assertEqual(newest[0]["LevelName"], "Hill")

    def test_a_downloaded_level_file_counts_a_play(self):
        level = self.publish()
        self.put(level["SignedUrl"], b"level bytes")
        self.put(level["ThumbnailUrl"], b"jpeg")
        self.finalize(level)
        for path_of, plays in [("ThumbnailUrl", 0), ("SignedUrl", 1), ("SignedUrl", 2)]:
            found = self.call("GET", "/api/levels", "levelID=" + level["LevelID"])[1]
            path, query = parsed(found[path_of])
            self.assertEqual(self.service.signed_file("GET", path, query, b"")[0], 200)
            self.assertEqual(self.service.stored(level["LevelID"])["Level"]["PlayedCount"], plays)


class SeedTest(unittest.TestCase):
    """The seeded community, made from a stand-in for the game's built data folder."""

    def test_the_seed_holds_a_community_of_every_mode_to_browse(self):
        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "data")
            os.makedirs(os.path.join(data, "Resources", "levels"))
            os.makedirs(os.path.join(data, "online", "thumbs"))
            for number in list(range(1, 9)) + [101, 201]:
                with open(os.path.join(data, "Resources", "levels", f"level{number}.dat"), "wb") as out:
                    out.write(f"level {number}".encode())
            for number in range(3):
                with open(os.path.join(data, "online", "thumbs", f"{number}.jpg"), "wb") as out:
                    out.write(f"picture {number}".encode())
            seeded = os.path.join(folder, "community")
            level_service.seed(seeded, data, 9443)
            service = level_service.LevelService(os.path.join(seeded, "levels.db"))
            unrated = 0
            for mode, suffix, count in [(0, "sp", 8), (1, "mp", 2), (2, "coop", 2)]:
                with self.subTest(mode=mode):
                    status, feeds = service.api("GET", "/api/feeds", {"gameMode": [str(mode)]}, b"")
                    feeds = json.loads(feeds)
                    self.assertEqual([(feed["FilterName"], feed["CountOfLevels"]) for feed in feeds],
                                     [(f"newest_{suffix}", count), (f"top_{suffix}", count),
                                      (f"played_{suffix}", count), (f"lastplayed_{suffix}", 0),
                                      (f"favourite_{suffix}", 0)])
                    status, levels = service.api("POST", "/api/feedcontent", {}, json.dumps(
                        {"Filter": f"newest_{suffix}", "Amount": "30", "StartID": "", "UserID": ""}).encode())
                    levels = json.loads(levels)
                    self.assertEqual(len(levels), count)
                    for level in levels:
                        self.assertRegex(level["ShortID"], "^[A-Z0-9]{5}$")
                        self.assertTrue(3 <= len(level["LevelName"]) <= 16)
                        unrated += level["FunFactor"] == -1
                        for url, start in [(level["SignedUrl"], b"level "), (level["ThumbnailUrl"], b"picture ")]:
                            path, query = parsed(url)
                            status, body = service.signed_file("GET", path, query, b"")
                            self.assertEqual(status, 200)
                            self.assertTrue(body.startswith(start))
                    # Its last played and favourite levels, named by the game.
                    status, named = service.api("POST", "/api/feedcontent", {}, json.dumps(
                        {"Filter": f"lastplayed_{suffix}", "Amount": "30", "StartID": "", "UserID": "",
                         "LevelIDs": [levels[0]["ShortID"]]}).encode())
                    self.assertEqual([level["LevelID"] for level in json.loads(named)], [levels[0]["LevelID"]])
            self.assertGreater(unrated, 0)
            static = os.path.join(seeded, "static")
            for path in ["feeds/newest.jpg", "feeds/top.jpg", "feeds/played.jpg", "news/lw/lw_news.xml",
                         "news/editor/editor_news.xml", "news/main/main_news.xml", "news/pause/pause_news.xml",
                         "news/lw/item_1.jpg"]:
                self.assertTrue(os.path.isfile(os.path.join(static, path)), path)
            # The online level list names, per mode, the seeded levels of that mode in pack 4 (its
            # last the main menu's featured level), each with its file and picture on the static host.
            online = ElementTree.parse(os.path.join(static, "online", "onlinelevels.xml")).getroot()
            for section, names in [("sp_levels", 8), ("coop_levels", 2), ("mp_levels", 2)]:
                with self.subTest(section=section):
                    listed = online.findall(f"./{section}/pack[@id='4']/dawn/level")
                    self.assertEqual(len(listed), names)
                    seeded_names = [level[2] for level in level_service.SEED_LEVELS
                                    if level[3] == {"sp_levels": 0, "coop_levels": 2, "mp_levels": 1}[section]]
                    self.assertEqual([level.get("name") for level in listed], seeded_names)
                    for level in listed:
                        self.assertGreater(int(level.get("id")), 999999)
                        for attribute, start in [("data_url", b"level "), ("thumb_url", b"picture ")]:
                            url = urllib.parse.urlsplit(level.get(attribute))
                            self.assertEqual((url.scheme, url.netloc), ("https", "static.test"))
                            with open(os.path.join(static, *url.path.lstrip("/").split("/")), "rb") as file:
                                self.assertTrue(file.read().startswith(start))
            with open(os.path.join(seeded, "services.ini"), encoding="utf-8") as ini:
                text = ini.read()
            self.assertIn("connect_to = levels.test:443:127.0.0.1:9443 static.test:443:127.0.0.1:9443", text)
            self.assertIn("ca_file = " + os.path.join(seeded, "ca", "ca.pem"), text)
            self.assertEqual(level_service.seeded_port(seeded), 9443)
            service.db.close()
            # Seeded again: the same community, not twice.
            level_service.seed(seeded, data, 9443)
            again = level_service.LevelService(os.path.join(seeded, "levels.db"))
            self.assertEqual(again.db.execute("select count(*) from levels").fetchone()[0],
                             len(level_service.SEED_LEVELS))
            again.db.close()

    def test_a_seeded_folders_certificates_last_a_year_and_seeding_renews_them_near_their_end(self):
        def valid_for(path, days):
            return subprocess.run(["openssl", "x509", "-checkend", str(days * 86400), "-noout", "-in", path],
                                  capture_output=True).returncode == 0

        def read(path):
            with open(path, "rb") as file:
                return file.read()

        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "data")
            os.makedirs(os.path.join(data, "Resources", "levels"))
            os.makedirs(os.path.join(data, "online", "thumbs"))
            for number in list(range(1, 9)) + [101, 201]:
                with open(os.path.join(data, "Resources", "levels", f"level{number}.dat"), "wb") as out:
                    out.write(b"level")
            with open(os.path.join(data, "online", "thumbs", "0.jpg"), "wb") as out:
                out.write(b"picture")
            seeded = os.path.join(folder, "community")
            ca = os.path.join(seeded, "ca")
            certificates = [os.path.join(ca, "ca.pem"), os.path.join(ca, "server.pem")]
            level_service.seed(seeded, data, 9443)
            for path in certificates:
                self.assertTrue(valid_for(path, 364), path)
            first = [read(path) for path in certificates]
            # Seeded again with a year left: the same certificates, which the game may already trust.
            level_service.seed(seeded, data, 9443)
            self.assertEqual([read(path) for path in certificates], first)
            # Near their end (a test run's two days): made anew for a year.
            level_service.make_test_ca(ca)
            for path in certificates:
                self.assertFalse(valid_for(path, 3), path)
            level_service.seed(seeded, data, 9443)
            for path in certificates:
                self.assertTrue(valid_for(path, 364), path)


def strict_json(data):
    """The reply's JSON as the game's reader takes it: no NaN or Infinity anywhere."""
    def refuse(constant):
        raise ValueError(f"{constant} in a reply")

    def finite(text):
        number = float(text)
        if not math.isfinite(number):
            raise ValueError(f"{text} in a reply")
        return number
    return json.loads(data.decode("utf-8"), parse_constant=refuse, parse_float=finite)


class ServedTest(unittest.TestCase):
    """The service on a loopback port, spoken to byte by byte as a hostile client would."""

    LIMIT = 1048576  # the game's reply limit, which is also the service's body limit
    WAIT = 60  # how long a client here waits for anything: only reached when the service hangs

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = cls.folder.name
        level_service.make_test_ca(os.path.join(folder, "ca"))
        os.makedirs(os.path.join(folder, "static"))
        options = argparse.Namespace(
            port=0, log=os.path.join(folder, "log.jsonl"), db=":memory:", static_host="static.test",
            static_dir=os.path.join(folder, "static"), test_hooks=False, hold_dir=folder, timeout=cls.WAIT,
            deadline=cls.WAIT)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(folder, "ca", "server.pem"), os.path.join(folder, "ca", "server.key"))
        cls.server = level_service.Server(options, context)
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()
        cls.client_context = ssl.create_default_context(cafile=os.path.join(folder, "ca", "ca.pem"))

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.thread.join()
        cls.server.log.file.close()
        cls.folder.cleanup()

    def connect(self):
        raw = socket.create_connection(self.server.server_address, timeout=self.WAIT)
        return self.client_context.wrap_socket(raw, server_hostname="levels.test")

    def exchange(self, head, body=b"", host="levels.test"):
        """Sends a request's head (its request line and headers but Host) and the body as they are,
        and answers the reply's status and body."""
        with self.connect() as connection:
            connection.sendall(head.replace("\n", f"\r\nHost: {host}\r\n", 1).encode("latin-1") + body)
            reply = b""
            while chunk := connection.recv(65536):
                reply += chunk
        self.assertTrue(reply, "closed without an answer")
        status_line, _, rest = reply.partition(b"\r\n")
        return int(status_line.split()[1]), rest.partition(b"\r\n\r\n")[2]

    def request(self, method, path, body=None, auth=None, host="levels.test"):
        data = body if isinstance(body, bytes) else json.dumps(body).encode("utf-8") if body is not None else b""
        head = f"{method} {path} HTTP/1.1\nContent-Length: {len(data)}\r\nConnection: close\r\n"
        if auth:
            head += f"Authorization: {auth}\r\n"
        return self.exchange(head + "\r\n", data, host)

    def setUp(self):
        status, reply = self.request("POST", "/api/user", {"DevID": ""})
        self.assertEqual(status, 200)
        user = strict_json(reply)
        self.user, self.auth = user["UserID"], "Bearer " + user["UserSecret"]
        status, _ = self.request("PUT", "/api/user", {"UserID": self.user, "UsernameSuggestion": self.user},
                                 auth=self.auth)
        self.assertEqual(status, 200)
        status, level = self.request("POST", "/api/levels", {
            "UserID": self.user, "LevelName": "rated", "GameMode": "0", "AuthorName": "a", "Meta": {}},
            auth=self.auth)
        self.assertEqual(status, 200)
        self.level = strict_json(level)
        status, _ = self.request("POST", "/api/levels", {"LevelID": self.level["LevelID"]}, auth=self.auth)
        self.assertEqual(status, 200)

    def assert_still_served(self):
        """Every list holding the level parses as the game reads it, and the service still answers."""
        self.assertEqual(self.request("GET", "/"), (200, b"ok"))
        for method, path, body in [
                ("POST", "/api/feedcontent", {"Filter": "newest", "Amount": "100", "StartID": "", "UserID": ""}),
                ("GET", "/api/feedcontent?keyword=rated", None),
                ("GET", "/api/levels?levelID=" + self.level["LevelID"], None),
                ("GET", "/api/feeds?gameMode=0", None)]:
            status, reply = self.request(method, path, body)
            self.assertEqual(status, 200, path)
            strict_json(reply)

    def test_hostile_requests_are_refused_and_the_service_goes_on(self):
        level_id = self.level["LevelID"]

        def rating(fun, difficulty="0.5"):
            return f'{{"LevelID": "{level_id}", "FunFactor": {fun}, "DifficultyFactor": {difficulty}}}'.encode()

        def declared(length):
            return f"POST /api/report HTTP/1.1\nContent-Length: {length}\r\n\r\n"

        cases = [
            # Ratings the game could not show: not finite, or out of the slider's 0..1.
            ("rating inf", "POST", "/api/rating", rating('"inf"'), 400),
            ("rating -inf", "PUT", "/api/rating", rating('"-inf"'), 400),
            ("rating nan", "POST", "/api/rating", rating('"nan"'), 400),
            ("rating 1e999", "POST", "/api/rating", rating("1e999"), 400),
            ("rating Infinity", "POST", "/api/rating", rating("Infinity"), 400),
            ("rating NaN difficulty", "POST", "/api/rating", rating('"0.5"', "NaN"), 400),
            ("rating past 1", "POST", "/api/rating", rating('"1.5"'), 400),
            ("rating below 0", "POST", "/api/rating", rating('"-0.25"'), 400),
            ("rating of 400 digits", "POST", "/api/rating", rating("1" + "0" * 400), 400),
            ("rating a list", "POST", "/api/rating", rating("[1]"), 400),
            # Well-formed JSON of the wrong shape.
            ("filter a list", "POST", "/api/feedcontent", b'{"Filter": ["x"], "Amount": "1", "StartID": ""}', 400),
            ("filter an object", "POST", "/api/feedcontent", b'{"Filter": {}, "Amount": "1", "StartID": ""}', 400),
            ("amount 1e400", "POST", "/api/feedcontent", b'{"Filter": "newest", "Amount": 1e400}', 400),
            ("amount NaN", "POST", "/api/feedcontent", b'{"Filter": "newest", "Amount": NaN}', 400),
            ("amount a list", "POST", "/api/feedcontent", b'{"Filter": "newest", "Amount": [1]}', 400),
            ("game mode past a database integer", "GET", "/api/feeds?gameMode=" + "9" * 30, None, 400),
            ("nesting past the parser's depth", "POST", "/api/report", b"[" * 100000, 400),
            ("a lone surrogate", "POST", "/api/report",
             f'{{"LevelID": "{level_id}", "Reason": "\\ud800", "Details": ""}}'.encode(), 400),
        ]
        for name, method, path, body, status in cases:
            with self.subTest(name):
                self.assertEqual(self.request(method, path, body, auth=self.auth)[0], status)
                self.assert_still_served()
        publish = {"UserID": self.user, "LevelName": "Named", "GameMode": "0", "AuthorName": "a", "Meta": {}}
        for name, change in [("game mode 1e400", b'"GameMode": 1e400'),
                             ("game mode past a database integer", b'"GameMode": ' + b"9" * 30),
                             ("meta with Infinity", b'"Meta": {"x": Infinity}'),
                             ("a lone surrogate in the name", b'"LevelName": "\\udfff"')]:
            with self.subTest(name):
                body = json.dumps(publish).encode()[:-1] + b", " + change + b"}"
                self.assertEqual(self.request("POST", "/api/levels", body, auth=self.auth)[0], 400)
                self.assert_still_served()
        # Lengths that are no length, or longer than any reply the game takes in: answered from the
        # head alone, before any of the body is sent.
        for name, head, status, host in [
                ("a length of letters", declared("abc"), 400, "levels.test"),
                ("a negative length", declared("-1"), 400, "levels.test"),
                ("the limit + 1", declared(self.LIMIT + 1), 413, "levels.test"),
                ("4 GB", declared(4 << 30), 413, "levels.test"),
                ("a signed upload of the limit + 1",
                 "PUT /signed/x.dat?expires=0&sig=0 HTTP/1.1\nContent-Length: " + str(self.LIMIT + 1) + "\r\n\r\n",
                 413, "static.test")]:
            with self.subTest(name):
                self.assertEqual(self.exchange(head, host=host)[0], status)
                self.assert_still_served()
        with self.subTest("the log keeps each body's length and hash, not the body"):
            with open(self.server.options.log, encoding="utf-8") as log:
                lines = [strict_json(line.encode("utf-8")) for line in log]
            self.assertTrue(lines)
            for line in lines:
                self.assertEqual(set(line) & {"body", "body_base64"}, set())
                self.assertIn("body_length", line)
                self.assertIn("body_sha256", line)
        self.assertEqual(strict_json(self.request("GET", "/api/levels?levelID=" + level_id)[1])["FunFactor"], -1)

    def test_overrides_answer_the_next_requests_of_their_path_in_order(self):
        options = self.server.options
        options.test_hooks = True
        try:
            def override(query, body=b""):
                return self.request("POST", "/hook/override?" + query, body)

            for name, query in [("no path", "count=1"), ("a relative path", "path=api"),
                                ("no requests", "path=/api/feeds&count=0"),
                                ("a status past 599", "path=/api/feeds&status=600"),
                                ("a count of letters", "path=/api/feeds&count=two"),
                                ("a negative skip", "path=/api/feeds&skip=-1")]:
                with self.subTest(name):
                    self.assertEqual(override(query)[0], 400)
            self.assertEqual(override("path=/api/feeds&count=2&status=500", b"<html>down</html>"), (200, b"ok"))
            self.assertEqual(override("path=/api/feeds", b"{}"), (200, b"ok"))
            self.assertEqual(override("path=/&cut=1"), (200, b"ok"))
            self.assertEqual(override("path=/feeds/newest.jpg", b"II*"), (200, b"ok"))
            for status, body in [(500, b"<html>down</html>"), (500, b"<html>down</html>"), (200, b"{}")]:
                self.assertEqual(self.request("GET", "/api/feeds?gameMode=0"), (status, body))
            # A cut connection: closed without a byte of an answer.
            with self.connect() as connection:
                connection.sendall(b"GET / HTTP/1.1\r\nHost: levels.test\r\nContent-Length: 0\r\n\r\n")
                try:
                    self.assertEqual(connection.recv(1), b"")
                except (ConnectionError, ssl.SSLError):
                    pass  # closed by the service
            # On the static host too.
            self.assertEqual(self.request("GET", "/feeds/newest.jpg", host="static.test"), (200, b"II*"))
            # Spent: the service answers again.
            self.assert_still_served()
            self.assertEqual(self.request("GET", "/feeds/newest.jpg", host="static.test")[0], 404)
        finally:
            options.test_hooks = False

    def test_an_override_lets_its_first_requests_through_and_can_take_a_path_prefix(self):
        options = self.server.options
        options.test_hooks = True
        try:
            self.assertEqual(self.request("POST", "/hook/override?path=/api/feed&prefix=1&skip=2&status=500",
                                          b"down"), (200, b"ok"))
            # Given later, it waits for the first: its own request to let through comes after that one's.
            self.assertEqual(self.request("POST", "/hook/override?path=/api/feedcontent&skip=1&status=503",
                                          b"busy"), (200, b"ok"))
            feeds = ("GET", "/api/feeds?gameMode=0", None)
            content = ("GET", "/api/feedcontent?keyword=rated", None)
            for request, status, body in [(feeds, 200, None), (content, 200, None), (content, 500, b"down"),
                                          (content, 200, None), (content, 503, b"busy"), (feeds, 200, None)]:
                answer = self.request(*request)
                self.assertEqual(answer[0], status, request)
                if body is not None:
                    self.assertEqual(answer[1], body)
                else:
                    strict_json(answer[1])
        finally:
            options.test_hooks = False

    def test_a_body_of_the_limit_is_taken(self):
        upload = urllib.parse.urlsplit(self.level["SignedUrl"])
        status, _ = self.request("PUT", upload.path + "?" + upload.query, bytes(self.LIMIT), host="static.test")
        self.assertEqual(status, 200)
        with open(self.server.options.log, encoding="utf-8") as log:
            lengths = [json.loads(line)["body_length"] for line in log]
        self.assertIn(self.LIMIT, lengths)

    def test_an_idle_connection_is_closed_at_the_timeout(self):
        def idle_before_the_handshake(raw):
            return raw.recv(1)

        def idle_after_the_handshake(raw):
            with self.client_context.wrap_socket(raw, server_hostname="levels.test") as connection:
                return connection.recv(1)

        def idle_in_the_body(raw):
            with self.client_context.wrap_socket(raw, server_hostname="levels.test") as connection:
                connection.sendall(b"POST /api/report HTTP/1.1\r\nHost: levels.test\r\nContent-Length: 10\r\n\r\n{")
                return connection.recv(1)

        options = self.server.options
        for name, idle in [("before the handshake", idle_before_the_handshake),
                           ("after the handshake", idle_after_the_handshake),
                           ("in the body", idle_in_the_body)]:
            with self.subTest(name):
                # Only connections made while it is short get the short timeout. The handshake may
                # already time out when this client is slow: the service closes it either way.
                options.timeout = 0.05
                try:
                    with socket.create_connection(self.server.server_address, timeout=self.WAIT) as raw:
                        try:
                            self.assertEqual(idle(raw), b"")
                        except (ConnectionError, ssl.SSLError):
                            pass  # closed by the service
                finally:
                    options.timeout = self.WAIT
                self.assert_still_served()

    def test_a_request_that_trickles_in_is_cut_off_at_its_deadline(self):
        """A header line now and then keeps a connection from idling, not from its deadline: the
        connection closes although the client never stops sending."""
        options = self.server.options
        options.deadline = 0.2  # only connections made while it is short get it
        try:
            with self.connect() as connection:
                connection.sendall(b"POST /api/report HTTP/1.1\r\nHost: levels.test\r\n")
                options.deadline = self.WAIT
                closed = False
                for line in range(int(self.WAIT / 0.05)):
                    try:
                        connection.sendall(f"X-Line-{line}: 1\r\n".encode())
                        connection.settimeout(0.05)
                        closed = connection.recv(1) == b""
                    except (ssl.SSLWantReadError, socket.timeout):
                        continue  # still open: nothing to read yet
                    except (ConnectionError, ssl.SSLError):
                        closed = True
                    if closed:
                        break
                self.assertTrue(closed)
        finally:
            options.deadline = self.WAIT
        self.assert_still_served()


def end_with_parent():
    """Ends this child process with the test that started it, however the test ends."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class FloodedServiceTest(unittest.TestCase):
    """The service as its own process, attacked with floods of headers, handshakes and requests:
    what it answers, and what it holds afterwards, read from /proc, its log and its database."""

    WAIT = 60  # how long a client here waits for anything: only reached when the service hangs
    LOG_LIMIT = 262144
    SERVICE = os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "level-service", "level_service.py")

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = cls.folder.name
        level_service.make_test_ca(os.path.join(folder, "ca"))
        cls.log = os.path.join(folder, "log.jsonl")
        cls.db = os.path.join(folder, "levels.db")
        ready = os.path.join(folder, "ready")
        # Levels for feed content to go through.
        db = level_service.LevelService.connect(cls.db)
        db.executemany("insert into levels values (?, ?, 'seed', ?, 0, 'Seed', '{}', '2026-01-01 10:00:00', 1, 0)",
                       [(f"listed-{index}", f"L{index:04d}", f"Listed {index:03d}") for index in range(200)])
        db.commit()
        db.close()
        cls.process = subprocess.Popen([
            sys.executable, cls.SERVICE, "serve", "--cert", os.path.join(folder, "ca", "server.pem"),
            "--key", os.path.join(folder, "ca", "server.key"), "--log", cls.log, "--ready-file", ready,
            "--db", cls.db, "--log-limit", str(cls.LOG_LIMIT), "--registrations-per-hour", "1000",
            "--static-host", "static.test"], preexec_fn=end_with_parent)
        end = time.monotonic() + cls.WAIT
        while not os.path.exists(ready) and cls.process.poll() is None and time.monotonic() < end:
            time.sleep(0.01)
        with open(ready, encoding="utf-8") as file:
            cls.port = int(file.read())
        cls.client_context = ssl.create_default_context(cafile=os.path.join(folder, "ca", "ca.pem"))

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.wait()
        cls.folder.cleanup()

    def held(self):
        """The service's memory now and at its peak (kB) and its threads, from /proc."""
        with open(f"/proc/{self.process.pid}/status", encoding="utf-8") as status:
            fields = dict(line.split(":", 1) for line in status)
        return {name: int(fields[name].split()[0]) for name in ("VmRSS", "VmHWM", "Threads")}

    def connect(self):
        raw = socket.create_connection(("127.0.0.1", self.port), timeout=self.WAIT)
        return self.client_context.wrap_socket(raw, server_hostname="levels.test")

    def exchange(self, head, body=b"", host="levels.test"):
        """Sends the request's head (with Host added) and body a piece at a time, stopping once the
        service answers or closes, and answers the reply's status and body (status None when the
        connection closed without one)."""
        with self.connect() as connection:
            data = head.replace(b"\n", b"\r\nHost: %s\r\n" % host.encode(), 1) + body
            reply = b""
            try:
                for start in range(0, len(data), 16384):
                    connection.sendall(data[start:start + 16384])
                    # Answered before the whole request was sent? (What TLS itself sends, a session
                    # ticket, is no answer.)
                    connection.settimeout(0.0)
                    try:
                        reply = connection.recv(65536)
                        break
                    except ssl.SSLWantReadError:
                        pass
                    finally:
                        connection.settimeout(self.WAIT)
                while reply and (chunk := connection.recv(65536)):
                    reply += chunk
            except (ConnectionError, ssl.SSLError):
                pass  # closed by the service
            if not reply:
                try:
                    while chunk := connection.recv(65536):
                        reply += chunk
                except (ConnectionError, ssl.SSLError):
                    pass
        if not reply:
            return None, b""
        return int(reply.split(b" ", 2)[1]), reply.partition(b"\r\n\r\n")[2]

    def request(self, method, path, body=None, auth=None):
        data = json.dumps(body).encode("utf-8") if body is not None else b""
        head = f"{method} {path} HTTP/1.1\nContent-Length: {len(data)}\r\nConnection: close\r\n"
        if auth:
            head += f"Authorization: {auth}\r\n"
        status, reply = self.exchange((head + "\r\n").encode("latin-1"), data)
        return status, (json.loads(reply) if reply.startswith((b"{", b"[")) else reply)

    def registered(self, name):
        status, user = self.request("POST", "/api/user", {"DevID": ""})
        self.assertEqual(status, 200)
        auth = "Bearer " + user["UserSecret"]
        self.assertEqual(self.request("PUT", "/api/user", {"UserID": user["UserID"], "UsernameSuggestion": name},
                                      auth)[0], 200)
        return user["UserID"], auth

    def rows(self, sql, values=()):
        with sqlite3.connect(f"file:{self.db}?mode=ro", uri=True) as db:
            return db.execute(sql, values).fetchall()

    def log_size(self):
        """The log's size once every request the service took has logged its end, which it does
        after the client has its answer."""
        deadline = time.monotonic() + self.WAIT
        while time.monotonic() < deadline:
            with open(self.log, encoding="utf-8") as log:
                lines = log.readlines()
            try:
                if not lines or json.loads(lines[-1])["active"] == 0:
                    break
            except ValueError:
                pass  # a line half written
            time.sleep(0.01)
        return sum(os.path.getsize(path) for path in (self.log, self.log + ".1") if os.path.exists(path))

    # The floods, each a function of the test that answers what the service answered.
    def long_headers(self, count=98, size=60000):
        head = b"GET / HTTP/1.1\n" + b"".join(b"X-Pad-%d: %s\r\n" % (index, b"a" * size) for index in range(count))
        return self.exchange(head + b"\r\n")[0]

    def held_open(self, connections):
        """Each of the connections sends 98 headers of 60,000 bytes, all at once."""
        answers = [None] * connections

        def attack(index):
            answers[index] = self.long_headers()
        threads = [threading.Thread(target=attack, args=(index,)) for index in range(connections)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        return answers

    def garbage_handshakes(self, count, clients=1):
        """Connections, from a few clients at once, that send bytes that are no TLS and then wait
        for the service to close them. Answers how many were closed."""
        closed = []

        def client():
            for _ in range(count // clients):
                with socket.create_connection(("127.0.0.1", self.port), timeout=self.WAIT) as raw:
                    raw.sendall(b"\x16\x03\x01\x00\x05garbage that is no handshake\r\n\r\n")
                    try:
                        while raw.recv(4096):
                            pass
                    except ConnectionError:
                        pass
                    closed.append(1)
        threads = [threading.Thread(target=client) for _ in range(clients)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        return len(closed)

    def naming_levels(self, count):
        ids = [f"A{index:04d}" for index in range(count)]
        return self.request("POST", "/api/feedcontent", {"Filter": "lastplayed_sp", "Amount": "30", "StartID": "",
                                                         "UserID": "", "LevelIDs": ids})[0]

    def test_hostile_clients_get_their_answer_and_the_service_holds_little(self):
        user, auth = self.registered("Flooder")

        def heavy_publishes(count, meta_size):
            """Publishes that are never finalized, each with a file of 1 MiB and Meta of the size."""
            answers = set()
            for index in range(count):
                status, level = self.request("POST", "/api/levels", {
                    "UserID": user, "LevelName": f"Heavy {index:02d}", "GameMode": "0", "AuthorName": "a",
                    "Meta": {"k": "x" * meta_size}}, auth)
                if status != 200:
                    answers.add(status)
                    continue
                upload = urllib.parse.urlsplit(level["SignedUrl"])
                head = f"PUT {upload.path}?{upload.query} HTTP/1.1\nContent-Length: 1048576\r\n\r\n"
                answers.add((status, self.exchange(head.encode(), bytes(1048576), "static.test")[0]))
            return answers

        def last_logged():
            with open(self.log, encoding="utf-8") as log:
                return json.loads(log.readlines()[-1])

        def many_headers_logged(count):
            head = b"GET /?many HTTP/1.1\n" + b"".join(b"X-Pad-%d: %s\r\n" % (index, b"b" * 300)
                                                        for index in range(40))
            return {self.exchange(head + b"\r\n")[0] for _ in range(count)}

        MiB = 1024
        cases = [
            ("98 headers of 60,000 bytes", lambda: self.long_headers(), 431,
             lambda before, after: after["log"] - before["log"] < 1024 and after["VmHWM"] - before["VmHWM"] < 8 * MiB),
            ("ten of them held open at once", lambda: self.held_open(10), [431] * 10,
             lambda before, after: after["log"] - before["log"] < 1024 and after["VmHWM"] - before["VmHWM"] < 16 * MiB),
            ("a header of 15,000 bytes", lambda: self.long_headers(1, 15000), 200,
             lambda before, after: after["log"] - before["log"] < 2 * 1024
             and len(last_logged()["headers"]["x-pad-0"]) < 300),
            ("requests enough to fill the log twice over", lambda: many_headers_logged(60), {200},
             lambda before, after: os.path.getsize(self.log) <= self.LOG_LIMIT
             and after["log"] <= 2 * self.LOG_LIMIT and last_logged()["query"] == "many"),
            ("300 garbage handshakes", lambda: self.garbage_handshakes(300, 10), 300,
             lambda before, after: after["Threads"] <= before["Threads"]),
            ("feed content naming 100,000 levels", lambda: self.naming_levels(100000), 400,
             lambda before, after: after["Threads"] <= before["Threads"]),
            ("publishes with 1 MiB of Meta", lambda: heavy_publishes(3, 1000000), {400},
             lambda before, after: self.rows("select count(*) from levels where user_id = ?", (user,)) == [(0,)]),
            ("10 unfinished publishes with a file of 1 MiB each", lambda: heavy_publishes(10, 10), {(200, 200)},
             lambda before, after: self.rows("select count(*) from levels where user_id = ?", (user,)) == [(3,)]
             and self.rows("select count(*) from files") == [(3,)] and os.path.getsize(self.db) < 8 << 20),
        ]
        for name, attack, expected, check in cases:
            with self.subTest(name):
                before = dict(self.held(), log=self.log_size())
                self.assertEqual(attack(), expected)
                after = dict(self.held(), log=self.log_size())
                self.assertTrue(check(before, after), (before, after))
                self.assertEqual(self.request("GET", "/"), (200, b"ok"))

    def test_another_client_is_answered_within_a_second_while_floods_are_served(self):
        user, auth = self.registered("Publisher")
        stop = threading.Event()
        rounds = {}

        def flood(name, attack):
            def run():
                while not stop.is_set():
                    attack()
                    rounds[name] = rounds.get(name, 0) + 1
            return threading.Thread(target=run, daemon=True)

        def publish():
            self.request("POST", "/api/levels", {"UserID": user, "LevelName": "Flooded", "GameMode": "0",
                                                 "AuthorName": "a", "Meta": {"k": "x" * 1000000}}, auth)

        def silent():
            # A connection that never sends a byte, held until the service closes it.
            with socket.create_connection(("127.0.0.1", self.port), timeout=self.WAIT) as raw:
                try:
                    raw.recv(1)
                except ConnectionError:
                    pass

        floods = [flood("headers", self.long_headers), flood("handshakes", lambda: self.garbage_handshakes(10)),
                  flood("levels named", lambda: self.naming_levels(100000)), flood("publishes", publish)]
        floods += [flood(f"silent {index}", silent) for index in range(20)]
        for thread in floods:
            thread.start()
        try:
            # Every flood is under way before the other client asks.
            end = time.monotonic() + self.WAIT
            while len([name for name in rounds if not name.startswith("silent")]) < 4 and time.monotonic() < end:
                time.sleep(0.01)
            for _ in range(10):
                start = time.monotonic()
                self.assertEqual(self.request("GET", "/"), (200, b"ok"))
                self.assertLess(time.monotonic() - start, 1.0)
        finally:
            stop.set()
            # The floods that send requests end their round before the next test reads the log; the
            # silent connections log nothing.
            for thread in floods[:4]:
                thread.join()


if __name__ == "__main__":
    unittest.main()
