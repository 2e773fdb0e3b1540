"""An administrator's policy that turns the notifier off, for the machine or
for a user, as Group Policy writes it: the notifier then ends at once, with
no request, no window and nothing written, and runs as before wherever no
policy holds. And the Group Policy templates that set it, read against the
structure of the ADMX schema."""
import os
import re
import xml.etree.ElementTree as ET

import pytest

from harness import paths
from harness.registry import REG_DWORD, REG_SZ
from notifier import COUNTER_PATH, KEY, MANIFEST_PATH, SETTINGS_ROOT, Run, local_stamp, manifest

# Where Group Policy writes the setting, under either root, and its value.
POLICY_KEY_PATH = r"Software\Policies\ririradoz\zelmocodec\update"
POLICY_VALUE = "NotifierOff"
# Group Policy is a 64-bit program on 64-bit Windows: it writes the 64-bit
# view (Software\Policies is one key in both views, under Wine as on
# Windows 7 and later).
MACHINE_POLICY = "HKLM64\\" + POLICY_KEY_PATH
USER_POLICY = "HKCU\\" + POLICY_KEY_PATH

pytestmark = [pytest.mark.shared_prefix(SETTINGS_ROOT, r"HKLM64\Software\Policies\ririradoz",
                                        r"HKCU\Software\Policies\ririradoz"),
              # On the x64 build too: the view a key is read in depends on the reader's bits.
              pytest.mark.both_builds]

NUMBER_1 = (REG_DWORD, (1).to_bytes(4, "little"))
NUMBER_0 = (REG_DWORD, (0).to_bytes(4, "little"))
TEXT_1 = (REG_SZ, b"1\0")

# The machine's value, the user's value -> whether the notifier is off.
POLICIES = [
    ("no policy", None, None, False),
    ("the machine's", NUMBER_1, None, True),
    ("the user's", None, NUMBER_1, True),
    ("both", NUMBER_1, NUMBER_1, True),
    ("the machine's 0", NUMBER_0, None, False),
    ("the user's 0", None, NUMBER_0, False),
    ("the machine's as a text", TEXT_1, None, False),
    ("the user's as a text", None, TEXT_1, False),
    # The machine's wins where it is set, and only there.
    ("the machine's 0 over the user's", NUMBER_0, NUMBER_1, False),
    ("the user's beside the machine's text", TEXT_1, NUMBER_1, True),
]


def registry_snapshot(wine, tmp_path):
    """The local machine's Software in both views and the user's, as text."""
    texts = []
    for name, key, view in (("machine64", r"HKLM\Software", "/reg:64"), ("machine32", r"HKLM\Software", "/reg:32"),
                            ("user", r"HKCU\Software", "/reg:64")):
        export = str(tmp_path / (name + ".reg"))
        out = wine.reg("export", key, wine.windows_path(export), view, "/y")
        assert out.returncode == 0, out
        with open(export, "rb") as f:
            texts.append(f.read().decode("utf-16"))
    return texts


@pytest.mark.parametrize("machine,user,off", [p[1:] for p in POLICIES], ids=[p[0] for p in POLICIES])
def test_a_policy_turns_the_notifier_off_and_nothing_else_does(wine, server, registry, tmp_path, machine, user,
                                                               off):
    for key, setting in ((MACHINE_POLICY, machine), (USER_POLICY, user)):
        if setting is not None:
            registry.set(key, POLICY_VALUE, *setting)
    # A manifest that the notifier shows wherever it runs.
    server.answer(MANIFEST_PATH, manifest(version=1210))
    before = registry_snapshot(wine, tmp_path) if off else None

    run = Run(wine)
    if off:
        assert run.outcome() == "ended"
        assert run.ended() == 0
        assert server.requests == [], "an administrator who turns it off wants no traffic"
        assert not registry.exists(KEY)
        assert registry_snapshot(wine, tmp_path) == before
    else:
        assert run.outcome() == "shown"
        assert [r.path.lstrip("/") for r in server.requests] == [MANIFEST_PATH, COUNTER_PATH]
        assert registry.get_text(KEY, "today") == local_stamp(wine)


# The templates, read by the known structure of the ADMX schema
# (PolicyDefinitions.xsd, BaseTypes.xsd): no schema is fetched.
NS = "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"
WINDOWS_NAMESPACE = "Microsoft.Policies.Windows"
ADMX = os.path.join(paths.REPO, "packaging", "ZelmoRezuvIrad.admx")
ADML = os.path.join(paths.REPO, "packaging", "en-US", "ZelmoRezuvIrad.adml")
# The order the schema's sequences give, as patterns over child tag names.
ADMX_ROOT = r"policyNamespaces (supersededAdm )*resources (supportedOn )?(categories )?(policies )?"
ADML_ROOT = r"displayName description (annotation )*resources "
POLICY_CHILDREN = (r"parentCategory (seeAlso )*(keywords )?supportedOn (enabledValue )?(disabledValue )?"
                   r"(enabledList )?(disabledList )?(elements )?")
CATEGORY_CHILDREN = r"(parentCategory )?(seeAlso )*(keywords )?"
VERSION = re.compile(r"\d+\.\d+")
STRING_REF = re.compile(r"\$\((string|presentation)\.([^)]*)\)")


def local(element):
    return element.tag[len("{%s}" % NS):] if element.tag.startswith("{%s}" % NS) else element.tag


def children(element):
    return "".join(local(child) + " " for child in element)


def template_problems(admx_bytes, adml_bytes):
    """What is wrong with an ADMX and its ADML by the schema's structure, and
    against the key and value the notifier reads; [] when nothing is."""
    problems = []
    try:
        admx = ET.fromstring(admx_bytes)
        adml = ET.fromstring(adml_bytes)
    except ET.ParseError as e:
        return ["not well-formed: %s" % e]
    for root, name, order in ((admx, "policyDefinitions", ADMX_ROOT), (adml, "policyDefinitionResources", ADML_ROOT)):
        if root.tag != "{%s}%s" % (NS, name):
            problems.append("root %s, not %s in the PolicyDefinitions namespace" % (root.tag, name))
            continue
        for attribute in ("revision", "schemaVersion"):
            if not VERSION.fullmatch(root.get(attribute, "")):
                problems.append("%s: %s is not a version" % (name, attribute))
        if not re.fullmatch(order, children(root)):
            problems.append("%s holds %s" % (name, children(root)))
    if problems:
        return problems
    q = lambda path: path.replace("pd:", "{%s}" % NS)  # noqa: E731

    namespaces = admx.find(q("pd:policyNamespaces"))
    targets = namespaces.findall(q("pd:target"))
    usings = namespaces.findall(q("pd:using"))
    if len(targets) != 1 or children(namespaces) != "target " + "using " * len(usings):
        problems.append("policyNamespaces holds %s" % children(namespaces))
    prefixes = {e.get("prefix"): e.get("namespace") for e in targets + usings}
    if None in prefixes or None in prefixes.values() or len(prefixes) != len(targets + usings):
        problems.append("a namespace without its prefix or name, or a prefix twice")
    windows = [p for p, n in prefixes.items() if n == WINDOWS_NAMESPACE]
    if not windows:
        problems.append("no using of %s" % WINDOWS_NAMESPACE)
    own = targets[0].get("prefix") if targets else None

    # The ADML's strings, each used and each use resolved.
    tables = adml.find(q("pd:resources"))
    strings = [s.get("id") for s in adml.iterfind(q("pd:resources/pd:stringTable/pd:string"))]
    if tables is None or not re.fullmatch(r"(stringTable )?(presentationTable )?", children(tables)):
        problems.append("the ADML's resources hold %s" % (children(tables) if tables is not None else "nothing"))
    if len(set(strings)) != len(strings):
        problems.append("a string id twice")
    required = admx.find(q("pd:resources")).get("minRequiredRevision", "")
    if not VERSION.fullmatch(required):
        problems.append("resources: minRequiredRevision is not a version")
    elif tuple(map(int, adml.get("revision").split("."))) < tuple(map(int, required.split("."))):
        problems.append("the ADML's revision is below the ADMX's minRequiredRevision")
    used = set()
    for element in admx.iter():
        for attribute, value in element.attrib.items():
            for kind, name in STRING_REF.findall(value):
                used.add(name)
                if kind != "string" or name not in strings:
                    problems.append("%s=%r of %s resolves to nothing in the ADML" % (attribute, value, local(element)))
    if set(strings) - used:
        problems.append("strings no one uses: %s" % sorted(set(strings) - used))

    categories = admx.findall(q("pd:categories/pd:category"))
    category_names = [c.get("name") for c in categories]
    if len(set(category_names)) != len(category_names) or None in category_names:
        problems.append("a category without its name, or a name twice")

    def resolves(ref, names):
        prefix, _, name = ref.rpartition(":")
        if prefix and prefix not in prefixes:
            return False
        return prefix not in ("", own) or name in names

    for category in categories:
        if not category.get("displayName"):
            problems.append("category %s has no displayName" % category.get("name"))
        if not re.fullmatch(CATEGORY_CHILDREN, children(category)):
            problems.append("category %s holds %s" % (category.get("name"), children(category)))
        for parent in category.findall(q("pd:parentCategory")):
            if not resolves(parent.get("ref", ""), category_names):
                problems.append("category %s: parent %r is no category" % (category.get("name"), parent.get("ref")))

    policies = admx.findall(q("pd:policies/pd:policy"))
    for policy in policies:
        name = policy.get("name")
        for attribute in ("name", "class", "displayName", "explainText", "key"):
            if not policy.get(attribute):
                problems.append("policy %s has no %s" % (name, attribute))
        if policy.get("class") not in ("Machine", "User", "Both"):
            problems.append("policy %s: class %r" % (name, policy.get("class")))
        if not re.fullmatch(POLICY_CHILDREN, children(policy)):
            problems.append("policy %s holds %s" % (name, children(policy)))
            continue
        if not resolves(policy.find(q("pd:parentCategory")).get("ref", ""), category_names):
            problems.append("policy %s: its category is none" % name)
        supported = policy.find(q("pd:supportedOn")).get("ref", "")
        if supported.rpartition(":")[0] not in windows:
            problems.append("policy %s: supportedOn %r is none of Windows' definitions" % (name, supported))
        for state in ("enabledValue", "disabledValue"):
            value = policy.find(q("pd:" + state))
            if value is None or children(value) != "decimal " or not re.fullmatch(r"\d+", value[0].get("value", "")):
                problems.append("policy %s: %s is no decimal" % (name, state))
    # The one policy, as the notifier reads it.
    ours = [p for p in policies if p.get("valueName") == POLICY_VALUE]
    if len(policies) != 1 or len(ours) != 1:
        problems.append("not the one policy of %s" % POLICY_VALUE)
    elif not problems:
        policy = ours[0]
        if policy.get("key") != POLICY_KEY_PATH:
            problems.append("key %r, not the notifier's %r" % (policy.get("key"), POLICY_KEY_PATH))
        if policy.get("class") != "Both":
            problems.append("class %r: both the machine's and the user's are read" % policy.get("class"))
        values = [policy.find(q("pd:%s/pd:decimal" % s)).get("value") for s in ("enabledValue", "disabledValue")]
        if values != ["1", "0"]:
            problems.append("enabled and disabled write %s, not the notifier's 1 (off) and 0 (on)" % values)
    return problems


def read(path):
    with open(path, "rb") as f:
        return f.read()


def test_the_templates_have_the_schemas_structure_and_set_what_the_notifier_reads():
    admx, adml = read(ADMX), read(ADML)
    assert template_problems(admx, adml) == []
    # The ADML beside its ADMX, as Group Policy looks for it.
    assert os.path.basename(ADML).rsplit(".", 1)[0] == os.path.basename(ADMX).rsplit(".", 1)[0]
    assert os.path.basename(os.path.dirname(ADML)) == "en-US"
    for text in (admx, adml):
        assert text.startswith(b'<?xml version="1.0" encoding="utf-8"?>')
        text.decode("utf-8")


# A fault put into the shipped templates -> what the reading says.
FAULTS = [
    ("not well-formed", "admx", b"</policies>", b"</policy>", "not well-formed"),
    ("another namespace", "admx", NS.encode(), b"http://example.org/policies", "not policyDefinitions"),
    ("Windows' namespace not used", "admx", b'<using prefix="windows" namespace="Microsoft.Policies.Windows" />',
     b"", "no using of Microsoft.Policies.Windows"),
    ("categories after the policies", "admx", b"<categories>", b"<policies/><categories>", "policyDefinitions holds"),
    ("a string the ADML lacks", "admx", b"$(string.NotifierOff_Help)", b"$(string.NotifierOff_Explain)",
     "resolves to nothing"),
    ("another value name", "admx", b'valueName="NotifierOff"', b'valueName="Disabled"', "not the one policy"),
    ("the settings key", "admx", b'key="Software\\Policies\\ririradoz', b'key="Software\\ririradoz', "not the notifier's"),
    ("the machine's only", "admx", b'class="Both"', b'class="Machine"', "class 'Machine'"),
    ("enabled writes 0", "admx", b'<decimal value="1" />', b'<decimal value="0" />', "not the notifier's 1"),
    ("enabled writes a text", "admx", b'<enabledValue>\n        <decimal value="1" />',
     b'<enabledValue>\n        <string>1</string>', "enabledValue is no decimal"),
    ("a parent category that is none", "admx", b'<parentCategory ref="ririradoz" />',
     b'<parentCategory ref="zelmo" />', "parent 'zelmo' is no category"),
    ("the ADML without its description", "adml",
     b"  <description>Turns off the update notifier of the Zelmo RezuvIrad codec package.</description>\n", b"",
     "policyDefinitionResources holds"),
    ("an ADML string twice", "adml", b'<string id="ririradoz">', b'<string id="ZelmoRezuvIrad">x</string>'
     b'<string id="ririradoz">', "a string id twice"),
]


@pytest.mark.parametrize("file,find,put,says", [f[1:] for f in FAULTS], ids=[f[0] for f in FAULTS])
def test_the_templates_reading_finds_each_fault(file, find, put, says):
    texts = {"admx": read(ADMX), "adml": read(ADML)}
    assert texts[file].count(find) == 1, find
    texts[file] = texts[file].replace(find, put)
    problems = template_problems(texts["admx"], texts["adml"])
    assert any(says in p for p in problems), problems
