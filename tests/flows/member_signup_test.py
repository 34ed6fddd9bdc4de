#!/usr/bin/env python3
"""A new member signs up, logs out, resets the password and signs in with the
new one, driving the client step by step (`--flow -`) and reading the
captchas and codes from the demo service's outbox, as a person reads them
from the picture, the phone or the mail. Screenshots of the member screens
go to out/ in the working folder.

Usage: member_signup_test.py LEGAL_CLIENT
"""
import json
import os
import subprocess
import sys
import time

CLIENT = sys.argv[1]
ACCOUNT = "newbie@example.com"
PASSWORD = "newpass123"


class Client:
    def __init__(self):
        env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
        self.p = subprocess.Popen([CLIENT, "--flow", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, env=env, text=True)
        self.line = 0

    def __call__(self, command):
        self.line += 1
        self.p.stdin.write(command + "\n")
        self.p.stdin.flush()
        answer = self.p.stdout.readline().strip()
        if answer != "ok":
            self.p.stdin.write("screenshot out/member_signup.fail.png\n")
            self.p.stdin.flush()
            self.p.stdout.readline()
            raise SystemExit(f"step {self.line}: {command}\n  {answer}")

    def outbox(self):
        """The demo service's outbox: its data folder is in its command line."""
        for pid in self.children():
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
            if b"--data" in args:
                return os.path.join(args[args.index(b"--data") + 1].decode(), "outbox.jsonl")
        raise SystemExit("no demo service found")

    def children(self):
        out = []
        for task in os.listdir(f"/proc/{self.p.pid}/task"):
            with open(f"/proc/{self.p.pid}/task/{task}/children") as f:
                out += [int(c) for c in f.read().split()]
        return out

    def newest(self, kind, **match):
        """The value of the newest outbox line of `kind` (matching `match`)."""
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            lines = []
            if os.path.exists(self.outbox()):
                with open(self.outbox()) as f:
                    lines = [json.loads(l) for l in f if l.strip()]
            for line in reversed(lines):
                if line["kind"] == kind and all(line.get(k) == v for k, v in match.items()):
                    return line["value"]
            time.sleep(0.1)
        raise SystemExit(f"no {kind} in the outbox")

    def close(self):
        self.p.stdin.close()
        self.p.wait(timeout=60)


def end_editing(run, field):
    run(f'submit "{field}"')
    run("wait 800")  # the cover that ends editing goes 700 ms later


def main():
    os.makedirs("out", exist_ok=True)
    run = Client()
    run("launch")
    run("wait 3100")
    run("settle")
    for _ in range(4):
        run("drag 300 240 10 240")
        run("settle")
    run('tap "我"')
    run("settle")
    run("expect scene login")

    # ---- sign-up: account, captcha, code, terms, verification ----
    run('tap "立即注册"')
    run("settle")
    run("expect scene register")
    run("expect named")
    run("screenshot out/register.png")
    run(f'input "手机号/邮箱地址" "{ACCOUNT}"')
    end_editing(run, "手机号/邮箱地址")  # the account check runs
    run("settle")
    run(f'input "右侧的验证码" "{run.newest("captcha")}"')
    end_editing(run, "右侧的验证码")
    run('tap "获取"')
    run("settle")
    run('expect alert "注册" "注册验证码已送至手机号/邮箱地址"')
    run('alert "确认"')
    # The countdown shows on the button instead of its label.
    run('expect no-text "获取"')
    run('expect no-text "重新发送"')
    run("expect named")
    run("screenshot out/register_code.png")
    run(f'input "手机/邮箱收到的验证码" "{run.newest("signup-code", account=ACCOUNT)}"')
    end_editing(run, "手机/邮箱收到的验证码")
    run('tap "注册"')
    run('expect alert "错误" "我已阅读并同意《律师会员声明及条款》必须选取"')
    run('alert "确认"')
    run('tap "同意服务条款"')
    run('tap "注册"')
    run("settle")
    run("expect scene setting")
    run(f'expect text "{ACCOUNT}"')

    # ---- the password and the industry ----
    run(f'input "为您的帐户设置8位以上密码" "{PASSWORD}"')
    run(f'input "第二次输入以确认密码" "{PASSWORD}"')
    end_editing(run, "第二次输入以确认密码")
    run('tap "我是法律圈人士"')
    run('tap "选择行业"')
    run("screenshot out/setting.png")
    # Each industry is its own control, picked by name as a reader does.
    run("expect named")
    run('expect accessible "学校及研究机构" button')
    run('press "律所"')
    run('expect text "律所"')
    run('expect accessible "律所，选择行业" button')
    run('tap "完成注册"')
    run("settle")
    run("expect scene account")
    run(f'expect text "{ACCOUNT}"')
    run("expect named")
    run('expect accessible "否" "static text"')  # a new member may not read the paid reports
    run("screenshot out/account_new.png")
    run('tap "退出"')
    run("settle")
    run("expect scene login")

    # ---- recovery: a captcha mistyped, then corrected on the same picture ----
    run('tap "忘记密码"')
    run("settle")
    run("expect scene forget")
    run("screenshot out/forget.png")
    captcha = run.newest("captcha")
    run(f'input "手机号/邮箱地址" "{ACCOUNT}"')
    run(f'input "验证码" "{captcha[:-1]}"')
    end_editing(run, "验证码")
    run('tap "发送"')
    run("settle")
    run('expect alert "错误" "验证码错误，请重新输入"')
    run('alert "确认"')
    run(f'input "验证码" "{captcha[-1]}"')  # the field now holds the whole answer
    end_editing(run, "验证码")
    run('tap "发送"')
    run("settle")
    run("expect scene verify")
    run("expect named")
    run("screenshot out/verify.png")
    run(f'input "验证码" "{run.newest("reset-code", account=ACCOUNT)}"')
    run(f'input "右侧图形验证码" "{run.newest("captcha")}"')
    end_editing(run, "右侧图形验证码")
    run('tap "发送"')
    run("settle")
    run("expect scene login")
    run('expect no-text "错误"')

    # ---- the new password signs in ----
    run(f'input "手机号/邮箱地址" "{ACCOUNT}"')
    run(f'input "密码" "{run.newest("new-password", account=ACCOUNT)}"')
    run('submit "密码"')
    run("settle")
    run("expect scene account")
    run(f'expect text "{ACCOUNT}"')
    run.close()
    print("ok: sign-up, logout, recovery and sign-in with the new password")


main()
