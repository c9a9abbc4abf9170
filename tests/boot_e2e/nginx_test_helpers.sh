# Starts and stops a private nginx on a free loopback port that serves $1/www; the port is in NGINX_PORT.
# Everything nginx writes (pid, logs, temp files) stays below $1.

nginx_write_conf() {  # nginx_write_conf ROOT PORT
    local root="$1" port="$2"
    cat >"$root/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $root/nginx.pid;
error_log $root/logs/error.log warn;
events { worker_connections 256; }
http {
    types { application/octet-stream bundle manifest hash sig version; }
    default_type application/octet-stream;
    access_log $root/logs/access.log;
    client_body_temp_path $root/tmp/body;
    proxy_temp_path $root/tmp/proxy;
    fastcgi_temp_path $root/tmp/fastcgi;
    uwsgi_temp_path $root/tmp/uwsgi;
    scgi_temp_path $root/tmp/scgi;
    server {
        listen 127.0.0.1:$port;
        root $root/www;
    }
}
CONF
}

nginx_start() {
    local root="$1"
    mkdir -p "$root/www" "$root/logs" "$root/tmp"
    # Workers may run as an unprivileged user: let them read what they serve.
    chmod -R a+rX "$root"
    local attempt port i
    for attempt in $(seq 1 20); do
        # A port nobody answers on; should another take it first, nginx fails to bind and the next is tried.
        port=$((20000 + RANDOM % 40000))
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
        nginx_write_conf "$root" "$port"
        : >"$root/logs/error.log"
        nginx -p "$root" -c "$root/nginx.conf" -e "$root/logs/error.log" &
        NGINX_PID=$!
        for i in $(seq 1 100); do
            if ! kill -0 "$NGINX_PID" 2>/dev/null; then break; fi
            if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
                NGINX_PORT=$port
                return 0
            fi
            sleep 0.1
        done
        if kill -0 "$NGINX_PID" 2>/dev/null; then
            echo "FAIL: nginx did not listen on 127.0.0.1:$port within 10 s" >&2
            nginx_stop
            return 1
        fi
        wait "$NGINX_PID" 2>/dev/null || true
        NGINX_PID=
        grep -q "Address already in use" "$root/logs/error.log" || {
            echo "FAIL: nginx did not start:" >&2
            cat "$root/logs/error.log" >&2 || true
            return 1
        }
    done
    echo "FAIL: no free loopback port for nginx after 20 tries" >&2
    return 1
}

nginx_stop() {
    if [ -n "${NGINX_PID:-}" ] && kill -0 "$NGINX_PID" 2>/dev/null; then
        kill -QUIT "$NGINX_PID" 2>/dev/null || true
        local i
        for i in $(seq 1 50); do
            kill -0 "$NGINX_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$NGINX_PID" 2>/dev/null || true
        wait "$NGINX_PID" 2>/dev/null || true
    fi
    NGINX_PID=
}
