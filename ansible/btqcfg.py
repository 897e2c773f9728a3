# -*- coding: utf-8 -*-

# Copyright: (c) 2026, the btqcfg authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)

from __future__ import absolute_import, division, print_function
__metaclass__ = type


DOCUMENTATION = r'''
---
module: btqcfg
short_description: Install Beyond the Quarry into VORN's list of add-on modules and write its settings
description:
  - Runs C(btqcfg), installed on the managed host, with C(--json), and reports what it changed.
  - With I(game_dir), makes the module's entry present in, or absent from, the game's list of
    add-on modules C(3rdparty.dat) in that directory (C(btqcfg install) or C(btqcfg uninstall)).
  - With any of I(bbs_name), I(pawn_shop_owner), I(max_turns) or I(ghetto_name), writes them to
    the module's settings file C(BTQ.CFG) in I(module_dir), the others kept from the C(BTQ.CFG)
    there (C(btqcfg configure)). Where there is no C(BTQ.CFG) yet, all of them are needed.
  - The entry comes first, then the settings; a failure stops the task where it happens.
  - Every value is checked by C(btqcfg) itself. A value it does not take fails the task with its
    reason and status 64, and nothing is written.
options:
  module_dir:
    description:
      - The module's directory, which holds C(BTQ.EXE) and C(BTQ.CFG) (C(btqcfg -C)).
    type: path
    required: true
  game_dir:
    description:
      - The game's directory, which holds its list C(3rdparty.dat), as C(btqcfg) takes it, a host
        path (a relative one is taken from I(module_dir)) or, under a DOS emulator, a DOS path
        such as C(D:\VORN).
      - Required with I(state=absent).
    type: str
  state:
    description:
      - Whether the module's entry is to be in the list of I(game_dir) (C(present)) or not
        (C(absent)).
      - The settings are written with C(present) only.
    type: str
    choices: [ present, absent ]
    default: present
  bbs_name:
    description:
      - The name of the BBS (C(--bbs-name)); at most 126 bytes in the code page.
    type: str
  pawn_shop_owner:
    description:
      - The pawn shop owner's name (C(--pawn-shop-owner)).
    type: str
  max_turns:
    description:
      - The maximum number of turns, 1 to 32767 (C(--max-turns)).
    type: int
  ghetto_name:
    description:
      - The name of the ghetto (C(--ghetto-name)).
    type: str
  drives:
    description:
      - The drives of the DOS emulator the game runs under, each as C(D:=FOLDER) (C(--drive)).
        The entry then names the directories as the game sees them.
      - Given, they replace the map of C(BTQCFG_DRIVES) in the environment.
    type: list
    elements: str
  dosbox_conf:
    description:
      - A DOSBox configuration whose C(mount) lines give the drives that I(drives) does not
        (C(--dosbox-conf)).
    type: path
  code_page:
    description:
      - The DOS code page of the texts of C(BTQ.CFG) on Linux, C(437) (the default), C(850),
        C(852), C(858) or C(866) (C(--code-page)).
      - A character the page lacks fails the task with status 64.
    type: int
  wait:
    description:
      - How many seconds to wait for a list that another run holds (C(--wait)); without it a held
        list fails the task at once.
    type: int
  force:
    description:
      - Go on where I(module_dir) holds no C(BTQ.EXE) (C(--force)).
    type: bool
    default: false
  in_place:
    description:
      - Change the list where it lies, as for a list bind-mounted into a container that is
        changed from the host (C(--in-place)).
      - Where the installed C(btqcfg) does not take C(--in-place), the task fails with its
        reason.
    type: bool
    default: false
  executable:
    description:
      - The C(btqcfg) program to run; by default the one found on the C(PATH).
    type: path
notes:
  - In check mode each command runs with C(--dry-run), which writes nothing and reports what
    it would change.
  - In diff mode the task shows the module's entries in the list and the settings in C(BTQ.CFG)
    before and after, the settings one to a line (its name, a colon, its value), in check mode
    too; a C(btqcfg) that does not report them (one older than this module) gives no diff.
  - Nodes that share one list by a link to it have a game directory each, and the list gets
    an entry for each; one directory under several names (a relative one, a link to it) has
    one entry.
requirements:
  - btqcfg on the managed host
attributes:
  check_mode:
    support: full
  diff_mode:
    support: partial
    details: Where the report of btqcfg holds what was before and after.
  platform:
    platforms: posix
author:
  - the btqcfg authors
'''

EXAMPLES = r'''
- name: Install Beyond the Quarry into the game's list
  btqcfg:
    module_dir: /srv/bbs/btq
    game_dir: /srv/bbs/vorn

- name: Write its settings
  btqcfg:
    module_dir: /srv/bbs/btq
    bbs_name: Night Owl BBS
    pawn_shop_owner: Sal
    max_turns: 25
    ghetto_name: Eastside

- name: Install it for a game under DOSBox, which shows /srv/bbs as drive D
  btqcfg:
    module_dir: /srv/bbs/btq
    game_dir: D:\VORN
    drives: ['D:=/srv/bbs']

- name: Remove it again, waiting up to 30 seconds for another run
  btqcfg:
    module_dir: /srv/bbs/btq
    game_dir: /srv/bbs/vorn
    state: absent
    wait: 30
'''

RETURN = r'''
game_dir:
  description: The game directory in the one form btqcfg writes it.
  returned: when I(game_dir) is given
  type: str
  sample: /srv/bbs/vorn/
entry:
  description: The module's entry, its two lines.
  returned: when I(game_dir) is given
  type: list
  elements: str
  sample: ['/srv/bbs/btq/BTQ.EXE * /srv/bbs/vorn/', '`0Beyond The Quarry']
outcome:
  description: What the command on the list found or did (C(installed), C(already-installed),
    C(removed), C(not-installed)); in check mode what it would do.
  returned: when I(game_dir) is given
  type: str
  sample: installed
settings:
  description: The settings in C(BTQ.CFG) once written; in check mode as they would be.
  returned: when a setting is given
  type: dict
  sample: {"bbs_name": "Night Owl BBS", "pawn_shop_owner": "Sal", "max_turns": 25,
           "ghetto_name": "Eastside"}
settings_outcome:
  description: Whether the settings were written (C(saved)) or already as given (C(unchanged)).
  returned: when a setting is given
  type: str
  sample: saved
reports:
  description: The object that btqcfg printed for each command it ran, in the order run.
  returned: always
  type: list
  elements: dict
rc:
  description: The exit status of the command that failed.
  returned: failed
  type: int
  sample: 5
error:
  description: What the failed command reported, its C(code), C(path) and C(reason).
  returned: failed, where the command printed its object
  type: dict
  sample: {"code": 5, "path": "/srv/bbs/vorn/3rdparty.dat", "reason": "immutable (chattr +i)"}
cmd:
  description: The command line of the command that failed.
  returned: failed
  type: list
  elements: str
stderr:
  description: What the failed command wrote to standard error.
  returned: failed
  type: str
'''

import json

from ansible.module_utils.basic import AnsibleModule

# The status of a dry run that would change something.
DRY_RUN_WOULD_CHANGE = 10

# Each setting's parameter and option of configure.
SETTINGS = (
    ('bbs_name', '--bbs-name'),
    ('pawn_shop_owner', '--pawn-shop-owner'),
    ('max_turns', '--max-turns'),
    ('ghetto_name', '--ghetto-name'),
)

ARGUMENT_SPEC = dict(
    module_dir=dict(type='path', required=True),
    game_dir=dict(type='str'),
    state=dict(type='str', choices=['present', 'absent'], default='present'),
    bbs_name=dict(type='str'),
    pawn_shop_owner=dict(type='str'),
    max_turns=dict(type='int'),
    ghetto_name=dict(type='str'),
    drives=dict(type='list', elements='str'),
    dosbox_conf=dict(type='path'),
    code_page=dict(type='int'),
    wait=dict(type='int'),
    force=dict(type='bool', default=False),
    in_place=dict(type='bool', default=False),
    executable=dict(type='path'),
)


def global_options(params):
    """The options that come before the command: the module directory and the drive map."""
    options = ['-C', params['module_dir']]
    for drive in params['drives'] or []:
        options += ['--drive', drive]
    if params['dosbox_conf'] is not None:
        options += ['--dosbox-conf', params['dosbox_conf']]
    if params['code_page'] is not None:
        options += ['--code-page', str(params['code_page'])]
    return options


def list_command(params, check_mode):
    """install or uninstall, with the options they take, and the game directory last."""
    command = ['install' if params['state'] == 'present' else 'uninstall', '--json']
    if check_mode:
        command.append('--dry-run')
    if params['force']:
        command.append('--force')
    if params['wait'] is not None:
        command.append('--wait=%d' % params['wait'])
    if params['in_place']:
        command.append('--in-place')
    return command + ['--', params['game_dir']]


def configure_command(params, check_mode):
    command = ['configure', '--json']
    if check_mode:
        command.append('--dry-run')
    if params['force']:
        command.append('--force')
    for name, option in SETTINGS:
        if params[name] is not None:
            command += [option, str(params[name])]
    return command


def reported_object(stdout):
    """The one JSON object btqcfg prints with --json; None where it printed none (usage)."""
    try:
        report = json.loads(stdout)
    except ValueError:
        return None
    return report if isinstance(report, dict) else None


def failure_reason(report, stderr):
    """The reason btqcfg gave: from its object where it printed one, else from standard error
    (a usage error, which prints no object), without the pointer to --help."""
    error = (report or {}).get('error')
    if isinstance(error, dict) and error.get('reason'):
        if error.get('path'):
            return '%s: %s' % (error['path'], error['reason'])
        return error['reason']
    lines = [line for line in stderr.splitlines()
             if line.strip() and not line.startswith("Try 'btqcfg --help'")]
    reason = '; '.join(line[len('btqcfg: '):] if line.startswith('btqcfg: ') else line
                       for line in lines)
    return reason or 'no reason given'


def text_of(value):
    """A side of a diff as Ansible shows it: lines (the entry's form) as text, the settings a line
    each in their order (that of BTQ.CFG) as "name: value", none (null) as no text."""
    if isinstance(value, list) and all(isinstance(line, str) for line in value):
        return ''.join(line + '\n' for line in value)
    if isinstance(value, dict):
        return ''.join('%s: %s\n' % (name, setting) for name, setting in value.items())
    if value is None:
        return ''
    return value


def diff_of(report, header):
    """The diff of a report that tells what was before and after; None for one that does not."""
    if 'before' not in report or 'after' not in report:
        return None
    return dict(before=text_of(report['before']), after=text_of(report['after']),
                before_header=header, after_header=header)


class Runs(object):
    """The commands of one task, run one after the other, and what they reported."""

    def __init__(self, module, executable):
        self.module = module
        self.executable = executable
        self.result = dict(changed=False, reports=[])
        self.diffs = []

    def run(self, command, diff_header):
        module = self.module
        argv = [self.executable] + global_options(module.params) + command
        rc, stdout, stderr = module.run_command(argv)
        report = reported_object(stdout)
        succeeded = rc == 0 or (module.check_mode and rc == DRY_RUN_WOULD_CHANGE)
        if report is not None:
            self.result['reports'].append(report)
        if not succeeded:
            failure = dict(self.result, rc=rc, cmd=argv, stdout=stdout, stderr=stderr)
            if report is not None and isinstance(report.get('error'), dict):
                failure['error'] = report['error']
            module.fail_json(msg='btqcfg %s: %s' % (command[0], failure_reason(report, stderr)),
                             **failure)
        if report is None:
            module.fail_json(msg='btqcfg %s printed no report' % command[0], rc=rc, cmd=argv,
                             stdout=stdout, stderr=stderr, **self.result)
        for line in stderr.splitlines():
            if line.strip():
                module.warn(line)
        self.result['changed'] = self.result['changed'] or bool(report.get('changed'))
        diff = diff_of(report, diff_header)
        if diff is not None:
            self.diffs.append(diff)
        return report


def main():
    module = AnsibleModule(
        argument_spec=ARGUMENT_SPEC,
        required_if=[('state', 'absent', ['game_dir'])],
        required_one_of=[['game_dir'] + [name for name, _ in SETTINGS]],
        supports_check_mode=True,
    )
    params = module.params
    settings_given = any(params[name] is not None for name, _ in SETTINGS)
    if params['state'] == 'absent' and settings_given:
        module.fail_json(msg='the settings are written with state=present only')
    executable = params['executable'] or module.get_bin_path('btqcfg', required=True)

    runs = Runs(module, executable)
    if params['game_dir'] is not None:
        report = runs.run(list_command(params, module.check_mode),
                          '3rdparty.dat in %s' % params['game_dir'])
        for key in ('game_dir', 'entry', 'outcome'):
            if key in report:
                runs.result[key] = report[key]
    if settings_given:
        report = runs.run(configure_command(params, module.check_mode),
                          'BTQ.CFG in %s' % params['module_dir'])
        if 'settings' in report:
            runs.result['settings'] = report['settings']
        runs.result['settings_outcome'] = report.get('outcome')
    if module._diff and runs.diffs:
        runs.result['diff'] = runs.diffs
    module.exit_json(**runs.result)


if __name__ == '__main__':
    main()
