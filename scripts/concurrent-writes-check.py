# A sweep while another program writes, as a user would try it: a tree of
# 3,000 duplicate pairs; while dupereap-cli sweeps it, another thread gives
# sweep files unique new bytes (append, write in place, shorten, replace by
# rename; a file gone is never made again) and appends to reference files.
# A sweep file that was changed and is gone afterwards lost data that
# existed nowhere else: the check prints LOST 0 or says how many.
#
# With --same-size the writer only writes in place, the same number of bytes
# at a random offset, to sweep and reference files alike: a write that
# changes no size, and on a file system with coarse stamps (FAT's 2 s, an
# ext4 made with -I 128: whole seconds) often no stamp either. A sweep file
# is lost when it is gone although it was written, or although its
# reference was written while it still existed (the reference then no
# longer held its bytes).
#
#   python3 scripts/concurrent-writes-check.py SEED DUPEREAP_CLI \
#       [--root FOLDER] [--same-size] [--files N] [--writes-per-second N]
#       [-- CLI ARGUMENTS...]
#
# --root: the folder to build the tree in (made and removed by the check;
# e.g. a folder on a mounted whole-second ext4 or FAT image); the arguments
# after "--" go to dupereap-cli before the two folders (e.g. --jobs 8).
# --writes-per-second: the writer's pace (unbounded by default, which on a
# whole-second file system keeps nearly every file unsettled, so that the
# run erases little; a pace of a few hundred lets most pairs settle and be
# erased while the writes still land among them).
import argparse, os, random, subprocess, sys, threading, shutil
argv=sys.argv[1:]
cli_args=[]
if '--' in argv:
    cli_args=argv[argv.index('--')+1:]; argv=argv[:argv.index('--')]
parser=argparse.ArgumentParser()
parser.add_argument('seed', type=int, nargs='?', default=1)
parser.add_argument('cli')
parser.add_argument('--root', default='/tmp')
parser.add_argument('--same-size', action='store_true')
parser.add_argument('--files', type=int, default=3000)
parser.add_argument('--writes-per-second', type=float, default=0)
options=parser.parse_args(argv)
seed=options.seed
root=os.path.join(options.root, 'dupereap-concurrent-writes'); shutil.rmtree(root, ignore_errors=True)
ref=root+'/ref'; sw=root+'/sweep'
rnd=random.Random(seed)
N=options.files
for i in range(N):
    d='d%02d'%(i%30)
    os.makedirs(f'{ref}/{d}', exist_ok=True); os.makedirs(f'{sw}/{d}', exist_ok=True)
    data=os.urandom(rnd.choice([100,5000,40000,70000,300000]))
    open(f'{ref}/{d}/f{i}','wb').write(data); open(f'{sw}/{d}/f{i}','wb').write(data)
sweeps=[f'{sw}/d{(i%30):02d}/f{i}' for i in range(N)]
refs=[f'{ref}/d{(i%30):02d}/f{i}' for i in range(N)]
changed=set(); stop=False
import time
def pace():
    if options.writes_per_second > 0: time.sleep(1/options.writes_per_second)
def same_size_write(path):
    fd=os.open(path, os.O_WRONLY)
    try:
        size=os.fstat(fd).st_size
        if size==0: return
        length=min(16, size); at=random.Random().randrange(0, size-length+1)
        os.pwrite(fd, os.urandom(length), at)
    finally:
        os.close(fd)
def same_size_writer(r):
    while not stop:
        pace()
        i=r.randrange(N)
        try:
            if r.randrange(2):
                same_size_write(refs[i])
                # Written while its sweep file was still there: an erasure
                # of that file from now on would be one against bytes the
                # reference no longer holds.
                if os.path.exists(sweeps[i]): changed.add(sweeps[i])
            else:
                same_size_write(sweeps[i]); changed.add(sweeps[i])
        except FileNotFoundError:
            pass
def writer():
    r=random.Random(seed*7)
    if options.same_size: return same_size_writer(r)
    while not stop:
        pace()
        i=r.randrange(N); op=r.randrange(5)
        try:
            if op==4:
                fd=os.open(refs[i], os.O_WRONLY|os.O_APPEND); os.write(fd,b'r'); os.close(fd); continue
            p=sweeps[i]
            if op==0:
                fd=os.open(p, os.O_WRONLY|os.O_APPEND); os.write(fd,os.urandom(8)); os.close(fd)
            elif op==1:
                fd=os.open(p, os.O_WRONLY); os.pwrite(fd,os.urandom(16),0); os.close(fd)
            elif op==2:
                fd=os.open(p, os.O_WRONLY); os.ftruncate(fd, r.randrange(1,50)); os.pwrite(fd, os.urandom(1), 0); os.close(fd)
            else:
                if not os.path.exists(p): continue
                t=os.path.dirname(p)+'/.new'+str(i); open(t,'wb').write(os.urandom(64)); os.rename(t,p)
            changed.add(p)
        except FileNotFoundError:
            pass
th=threading.Thread(target=writer); th.start()
out=subprocess.run([options.cli]+cli_args+[ref,sw],capture_output=True,text=True)
stop=True; th.join()
missing=[p for p in sweeps if not os.path.exists(p)]
lost=[p for p in missing if p in changed]
temps=[f for d in os.listdir(sw) for f in os.listdir(sw+'/'+d) if f.startswith('.dupereap')]
print('seed',seed,'exit',out.returncode,'erased',out.stdout.count('を削除しました'),'not erased',out.stdout.count('できませんでした'),'changed',len(changed),'missing',len(missing),'LOST',len(lost),'temp names left',len(temps))
if out.returncode: print(out.stderr[-300:])
shutil.rmtree(root, ignore_errors=True)
sys.exit(1 if lost or temps else 0)
