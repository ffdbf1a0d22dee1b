# Reads a vCard folder as other tools do: khard for every card (kind, name, home fax number) and
# python3-vobject for the members that a group's MEMBER lines name. One line each, sorted:
#   card|<individual or group>|<name>|<home fax numbers, comma-separated>
#   members|<group name>|<member names, sorted, comma-separated>
import ast
import os
import subprocess
import sys
import tempfile

import vobject

folder = sys.argv[1]
with tempfile.TemporaryDirectory() as home:
    config = os.path.join(home, 'khard.conf')
    with open(config, 'w') as f:
        f.write('[addressbooks]\n[[book]]\npath = %s\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n' % folder)
    run = subprocess.run(['khard', '-c', config, 'list', '-p', '-F', 'kind,formatted_name,phone_numbers,uid'],
                         env=dict(os.environ, HOME=home), capture_output=True, text=True)
    # khard ends with 1 and says nothing when the folder holds no card.
    if run.returncode != 0 and run.stderr.strip():
        sys.exit(run.stderr)
    out = run.stdout if run.returncode == 0 else ''

lines, names = [], {}
for row in out.splitlines():
    kind, name, phones, uid = (row.split('\t') + ['', '', '', ''])[:4]
    faxes = []
    if phones:
        for types, numbers in ast.literal_eval(phones).items():
            kinds = [t.strip().lower() for t in types.split(',')]
            if 'fax' in kinds and 'home' in kinds:
                faxes += numbers
    names[uid.lower().replace('urn:uuid:', '')] = name
    lines.append('card|%s|%s|%s' % (kind, name, ','.join(faxes)))

for file in sorted(os.listdir(folder)):
    if not file.endswith('.vcf'):
        continue
    card = vobject.readOne(open(os.path.join(folder, file), encoding='utf-8').read())
    if 'kind' not in card.contents or card.kind.value.lower() != 'group':
        continue
    members = [m.value.lower().replace('urn:uuid:', '') for m in card.contents.get('member', [])]
    lines.append('members|%s|%s' % (card.fn.value, ','.join(sorted(names.get(m, '?' + m) for m in members))))
print('\n'.join(sorted(lines)))
