#!/bin/sh
# Makes the small media files the media tests read, with the ffmpeg command-line tools, and beside each
# one the packets ffprobe reads from it (<file>.packets.csv: stream, decode time, duration, size, file
# position, flags) and its streams (<file>.streams.csv: index, handler-level codec tag, time base, packet
# count), which the tests check the movie reader against.
#
#   testdata/media/make_fixtures.sh [output folder]     (default: the folder of this script)
#
# The files are committed, so the tests need no ffmpeg; run this again after adding a fixture. Nothing is
# downloaded: every picture and sound is made by ffmpeg's own generators.
#
# Pictures are frame-index coded: frame N is one flat grey whose luma is 16 + 18 N (N < 12), so a decoder's
# output names the frame it came from.
set -eu

out=${1:-$(dirname "$0")}
mkdir -p "$out"
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || {
  echo "make_fixtures.sh: ffmpeg and ffprobe are needed (Debian package ffmpeg)" >&2
  exit 1
}

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y -threads 1 "$@"; }
# frame_index <frames> <rate>: the frame-index-coded picture source.
frame_index() {
  echo "color=c=black:s=64x32:r=$2:d=$(echo "$1 $2" | awk '{printf "%.6f", $1 / $2}'),format=yuv420p,geq=lum='16+18*mod(N,12)':cb=128:cr=128"
}
tone() { echo "sine=frequency=440:sample_rate=$1:duration=$2"; }
bitexact="-fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1"

ff -f lavfi -i "$(frame_index 12 30)" $bitexact -c:v libx264 -preset ultrafast -g 5 -bf 2 -pix_fmt yuv420p \
  "$out/frame_index_h264.mp4"
ff -f lavfi -i "$(frame_index 6 25)" $bitexact -c:v libx265 -x265-params log-level=error:keyint=3 -tag:v hvc1 \
  -pix_fmt yuv420p "$out/frame_index_hevc.mp4"
ff -f lavfi -i "$(frame_index 3 24)" $bitexact -c:v prores_ks -profile:v 0 "$out/frame_index_prores.mov"
# A recording with a gap: frames 6 to 11 come one second late.
ff -f lavfi -i "$(frame_index 12 30),setpts=PTS+gte(N\\,6)/TB" $bitexact -fps_mode passthrough -c:v libx264 \
  -preset ultrafast -g 5 -bf 0 -pix_fmt yuv420p "$out/frame_index_gap.mp4"
# Ten seconds at two frames a second, for thumbnail strips.
ff -f lavfi -i "$(frame_index 20 2)" $bitexact -c:v libx264 -preset ultrafast -g 4 -bf 0 -pix_fmt yuv420p \
  "$out/strip_10s.mp4"
# Two seconds of that strip with a silent sound track beside it: a recording with sound to transcribe, whose
# silence leaves a transcript's words where the transcript puts them.
ff -f lavfi -i "$(frame_index 4 2)" -f lavfi -i "anullsrc=channel_layout=mono:sample_rate=48000:duration=2" \
  $bitexact -c:v libx264 -preset ultrafast -g 4 -bf 0 -pix_fmt yuv420p -c:a aac -b:a 32k "$out/strip_sound_2s.mp4"
ff -f lavfi -i "$(tone 48000 0.1)" $bitexact -ac 2 -c:a aac -b:a 64k "$out/sound_aac.m4a"
ff -f lavfi -i "$(tone 48000 0.05)" $bitexact -c:a pcm_s16le "$out/sound_s16.mov"
ff -f lavfi -i "$(tone 44100 0.05)" $bitexact -ac 2 -c:a pcm_s24le "$out/sound_s24.mov"
ff -f lavfi -i "$(tone 48000 0.05)" $bitexact -c:a pcm_f32le "$out/sound_f32.mov"
# Sound the platform reader places: AAC without an edit list, alone (2,112 priming frames skipped) and beside
# a picture (read from 0); sound files of the three uncompressed containers, as ffmpeg writes them.
ff -f lavfi -i "$(tone 48000 0.1)" $bitexact -c:a aac -b:a 32k -use_editlist 0 "$out/sound_aac_no_edits.m4a"
ff -f lavfi -i "$(frame_index 3 30)" -f lavfi -i "$(tone 48000 0.1)" $bitexact -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p -c:a aac -b:a 32k -use_editlist 0 "$out/sound_video_aac.mp4"
ff -f lavfi -i "$(tone 48000 0.05)" $bitexact -ac 2 -c:a pcm_s24le "$out/sound_s24.wav"
ff -f lavfi -i "$(tone 44100 0.05)" $bitexact -c:a pcm_s16be "$out/sound_s16.aiff"
ff -f lavfi -i "$(tone 48000 0.05)" $bitexact -c:a pcm_s16le "$out/sound_s16.caf"
# A recording as the movie writer leaves it: fragments of one key frame interval each, sound beside.
ff -f lavfi -i "$(frame_index 12 30)" -f lavfi -i "$(tone 48000 0.4)" $bitexact -c:v libx264 -preset ultrafast \
  -g 4 -bf 0 -pix_fmt yuv420p -c:a aac -b:a 32k -movflags frag_keyframe+empty_moov+default_base_moof \
  "$out/fragmented.mp4"
ff -f lavfi -i "$(frame_index 3 30)" $bitexact -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
  -timecode 01:00:00:00 "$out/timecode.mov"
ff -f lavfi -i "$(frame_index 1 30)" -fflags +bitexact -flags:v +bitexact -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p -movflags use_metadata_tags -metadata title=Fixture -metadata com.example.take=3 \
  "$out/mdta_metadata.mov"

# Containers only libavformat reads.
ff -f lavfi -i "$(frame_index 6 25)" -f lavfi -i "$(tone 48000 0.24)" $bitexact -c:v libvpx-vp9 -deadline realtime \
  -cpu-used 8 -pix_fmt yuv420p -c:a libvorbis -ac 1 "$out/probe.webm" 2>/dev/null ||
  ff -f lavfi -i "$(frame_index 6 25)" $bitexact -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt yuv420p \
    "$out/probe.webm"
ff -f lavfi -i "$(tone 44100 0.2)" $bitexact -c:a libmp3lame -b:a 32k "$out/sound.mp3"
# A recording that states its camera delay and the identifier that pairs it with a still.
ff -f lavfi -i "$(frame_index 2 30)" -fflags +bitexact -flags:v +bitexact -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p -movflags use_metadata_tags -metadata scrivala.camera-delay=0.125 \
  -metadata com.apple.quicktime.content.identifier=8C1F3E2A-FIXTURE -metadata com.apple.quicktime.make=Canon \
  -metadata com.apple.quicktime.model="EOS R5" "$out/camera_delay.mov"
# Stills: one frame-index picture per format; the PNG and WebP with alpha.
ff -f lavfi -i "$(frame_index 1 1)" -frames:v 1 "$out/still.jpg"
ff -f lavfi -i "$(frame_index 1 1)" -vf format=rgba -frames:v 1 "$out/still_alpha.png"
ff -f lavfi -i "$(frame_index 1 1)" -frames:v 1 "$out/still.gif"
ff -f lavfi -i "$(frame_index 1 1)" -vf "format=yuva420p,geq=lum='lum(X,Y)':cb=128:cr=128:a=128" -frames:v 1 \
  -c:v libwebp -pix_fmt yuva420p "$out/still_alpha.webp"
ff -f lavfi -i "$(frame_index 1 1)" -vf format=rgb24 -frames:v 1 "$out/still.tiff"

for file in "$out"/*.mp4 "$out"/*.mov "$out"/*.m4a; do
  ffprobe -v error -show_entries packet=stream_index,dts,duration,size,pos,flags -of csv=p=0 "$file" \
    >"$file.packets.csv"
  ffprobe -v error -show_entries stream=index,codec_tag_string,time_base,nb_read_packets -count_packets \
    -of csv=p=0 "$file" >"$file.streams.csv"
done
