# A sweep while another program writes, as a user would try it: a tree of
# 3,000 duplicate pairs; while dupereap-cli sweeps it, another thread gives
# sweep files unique new bytes (append, write in place, shorten, replace by
# rename; a file gone is never made again) and appends to reference files.
# A sweep file that was changed and is gone afterwards lost data that
# existed nowhere else: the check prints LOST 0 or says how many.
#   python3 scripts/concurrent-writes-check.py SEED DUPEREAP_CLI
import os, random, subprocess, sys, threading, shutil
seed=int(sys.argv[1]) if len(sys.argv)>1 else 1
root='/tmp/dupereap-concurrent-writes'; shutil.rmtree(root, ignore_errors=True)
ref=root+'/ref'; sw=root+'/sweep'
rnd=random.Random(seed)
N=3000
for i in range(N):
    d='d%02d'%(i%30)
    os.makedirs(f'{ref}/{d}', exist_ok=True); os.makedirs(f'{sw}/{d}', exist_ok=True)
    data=os.urandom(rnd.choice([100,5000,40000,70000,300000]))
    open(f'{ref}/{d}/f{i}','wb').write(data); open(f'{sw}/{d}/f{i}','wb').write(data)
sweeps=[f'{sw}/d{(i%30):02d}/f{i}' for i in range(N)]
refs=[f'{ref}/d{(i%30):02d}/f{i}' for i in range(N)]
changed=set(); stop=False
def writer():
    r=random.Random(seed*7)
    while not stop:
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
out=subprocess.run([sys.argv[2],ref,sw],capture_output=True,text=True)
stop=True; th.join()
missing=[p for p in sweeps if not os.path.exists(p)]
lost=[p for p in missing if p in changed]
temps=[f for d in os.listdir(sw) for f in os.listdir(sw+'/'+d) if f.startswith('.dupereap')]
print('seed',seed,'exit',out.returncode,'erased',out.stdout.count('を削除しました'),'not erased',out.stdout.count('できませんでした'),'changed',len(changed),'missing',len(missing),'LOST',len(lost),'temp names left',len(temps))
if out.returncode: print(out.stderr[-300:])
shutil.rmtree(root, ignore_errors=True)
sys.exit(1 if lost or temps else 0)
