#!/usr/bin/env python3
# Prints the include structure figures of the tree given (default: the
# repository): folder include cycles of the non-test sources, folder pairs
# that include each other, file include cycles, and the IcomPort.Cmd and
# WaitReply calls outside radio/core. Figures only; it never fails.
import os,re,sys,itertools
root=sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
files={}
for d,_,fs in os.walk(root):
    if '/build' in d or '/.git' in d: continue
    for f in fs:
        if f.endswith(('.h','.cpp')):
            p=os.path.relpath(os.path.join(d,f),root)
            files[p]=open(os.path.join(d,f),encoding='latin-1').read()
inc=re.compile(r'#include\s+"([^"]+)"')
def resolve(src,name):
    for cand in (os.path.normpath(os.path.join(os.path.dirname(src),name)), name):
        if cand in files: return cand
    return None
edges={p:set() for p in files}
for p,t in files.items():
    for m in inc.finditer(t):
        r=resolve(p,m.group(1))
        if r: edges[p].add(r)
# folder graph (radio/shell etc.)
def folder(p):
    parts=p.split('/')
    return '/'.join(parts[:2]) if len(parts)>2 else parts[0]
fe={}
for p,es in edges.items():
    if '/tests/' in p: continue
    for q in es:
        a,b=folder(p),folder(q)
        if a!=b: fe.setdefault(a,set()).add(b)
# SCCs (Tarjan)
def sccs(g):
    idx={};low={};st=[];on=set();out=[];c=[0]
    sys.setrecursionlimit(10000)
    def v(n):
        idx[n]=low[n]=c[0];c[0]+=1;st.append(n);on.add(n)
        for w in g.get(n,()):
            if w not in idx: v(w);low[n]=min(low[n],low[w])
            elif w in on: low[n]=min(low[n],idx[w])
        if low[n]==idx[n]:
            comp=[]
            while True:
                w=st.pop();on.discard(w);comp.append(w)
                if w==n:break
            out.append(comp)
    for n in list(g):
        if n not in idx: v(n)
    return [c for c in out if len(c)>1]
fc=sccs(fe)
print("folder include cycles, non-test sources (strongly connected groups):",len(fc),[sorted(c) for c in fc])
pairs=[(a,b) for a in fe for b in fe[a] if b in fe and a in fe[b] and a<b]
print("folder pairs that include each other:",len(pairs),pairs)
hc=sccs(edges)
print("file include cycles:",len(hc),[sorted(c) for c in hc])
def calls_outside_core(pattern, label):
    found = {}
    for p, t in files.items():
        if p.startswith('radio/') and not p.startswith('radio/core') and '/tests/' not in p:
            n = len(re.findall(pattern, t))
            if n: found[folder(p)] = found.get(folder(p), 0) + n
    print(label + " calls outside radio/core (non-test):", sum(found.values()), found)
calls_outside_core(r'IcomPort\.Cmd', "IcomPort.Cmd")
calls_outside_core(r'WaitReply(NoDelay)?\(', "WaitReply")
