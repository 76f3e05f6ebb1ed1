#!/usr/bin/env python3
"""The local level service's own checks: signed file URLs and the answers of its API, without the
network (the game's loopback tests drive it over TLS)."""
import json
import os
import sys
import unittest
import urllib.parse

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
        self.user, self.auth = self.register()

    def call(self, method, path, query="", body=None, auth=None):
        raw = json.dumps(body).encode("utf-8") if body is not None else b""
        status, answer = self.service.api(method, path, urllib.parse.parse_qs(query), raw, auth)
        return status, (json.loads(answer) if answer.startswith((b"{", b"[")) else answer)

    def register(self):
        status, user = self.call("POST", "/api/user", body={"DevID": "", "GameID": "qw1"})
        self.assertEqual((status, user["Status"]), (200, 0))
        return user["UserID"], "Bearer " + user["UserSecret"]

    def publish(self, name="Level"):
        status, level = self.call("POST", "/api/levels", body={
            "UserID": self.user, "LevelName": name, "GameMode": "0", "AuthorName": "a", "Meta": {"k": "v"}},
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
        update = {"ShortID": level["ShortID"], "IsUpdate": "true", "UserID": self.user, "LevelName": "L2",
                  "GameMode": "0", "AuthorName": "a", "Meta": {}}
        status, second = self.call("POST", "/api/levels", body=update, auth=self.auth)
        self.assertEqual((status, second["ShortID"]), (200, level["ShortID"]))
        other, other_auth = self.register()
        self.assertEqual(self.call("POST", "/api/levels", body=dict(update, UserID=other), auth=other_auth)[0], 403)

    def test_acting_for_a_user_needs_that_users_secret(self):
        level = self.publish()
        other, other_auth = self.register()
        publish = {"UserID": self.user, "LevelName": "n", "GameMode": "0", "AuthorName": "a", "Meta": {}}
        rename = {"UserID": self.user, "UsernameSuggestion": "x"}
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
        self.assertEqual(self.call("GET", "/api/user", "userName=a%20b")[1], {"Available": True})
        self.assertEqual(self.call("PUT", "/api/user", body={"UserID": self.user, "UsernameSuggestion": "a b"},
                                   auth=self.auth), (200, {"UserName": "a b"}))
        self.assertEqual(self.call("GET", "/api/user", "userName=a%20b")[1], {"Available": False})
        # A taken name is not given twice.
        other, other_auth = self.register()
        self.assertEqual(self.call("PUT", "/api/user", body={"UserID": other, "UsernameSuggestion": "a b"},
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
        self.assertEqual([feed["CountOfLevels"] for feed in feeds], [3, 3, 3])
        status, levels = self.call("POST", "/api/feedcontent", body={
            "Filter": "newest", "Amount": "2", "StartID": "", "UserID": ""})
        self.assertEqual([level["LevelName"] for level in levels], ["gamma", "beta"])
        status, rest = self.call("POST", "/api/feedcontent", body={
            "Filter": "newest", "Amount": "5", "StartID": levels[1]["LevelID"], "UserID": ""})
        self.assertEqual([level["LevelName"] for level in rest], ["alpha"])
        self.assertEqual([level["LevelName"] for level in self.call("GET", "/api/feedcontent", "keyword=MM")[1]],
                         ["gamma"])


if __name__ == "__main__":
    unittest.main()
