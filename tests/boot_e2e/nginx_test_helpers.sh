# Starts and stops a private nginx on 127.0.0.1:8080 that serves $1/www.
# Everything nginx writes (pid, logs, temp files) stays below $1.

nginx_start() {
    local root="$1"
    if (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; then
        echo "FAIL: 127.0.0.1:8080 is busy; the end-to-end test needs it for its content server" >&2
        return 1
    fi
    mkdir -p "$root/www" "$root/logs" "$root/tmp"
    cat >"$root/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $root/nginx.pid;
error_log $root/logs/error.log warn;
events { worker_connections 64; }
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
        listen 127.0.0.1:8080;
        root $root/www;
    }
}
CONF
    # Workers may run as an unprivileged user: let them read what they serve.
    chmod -R a+rX "$root"
    nginx -p "$root" -c "$root/nginx.conf" -e "$root/logs/error.log" &
    NGINX_PID=$!
    local i
    for i in $(seq 1 100); do
        if (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; then return 0; fi
        if ! kill -0 "$NGINX_PID" 2>/dev/null; then
            echo "FAIL: nginx did not start:" >&2
            cat "$root/logs/error.log" >&2 || true
            return 1
        fi
        sleep 0.1
    done
    echo "FAIL: nginx did not listen on 127.0.0.1:8080 within 10 s" >&2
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
